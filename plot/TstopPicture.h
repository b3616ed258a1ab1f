// SPDX-License-Identifier: MIT
#pragma once

#include <QPainter>
#include <QRectF>
#include <QString>
#include <cmath>
#include <vector>

#include "fit/TmTstop.h"
#include "plot/ChartLook.h"
#include "plot/ChartScale.h"

namespace tsc {

// The Tm-Tstop series drawn as two plots on one Tstop axis: above, each
// read-out's first maximum Tm against the preheat's Tstop with the line
// Tm = Tstop (a continuous distribution's Tm follows a little above it, a
// discrete level's stays put); below, the initial-rise energy E of that
// maximum with its error bar.  Each plateau is shaded across its Tstop range
// in both, with its mean Tm and mean E drawn across it.  A preheat that
// stopped short of the peak leaves its point open: it changed nothing.
// Painted on any rectangle in the fit picture's plain look.
struct TTstopPlotPoint {
    double Tstop = NAN;             // K
    double Tm = NAN;                // K; NAN where no maximum stood clear of the noise
    double Et = NAN, EtError = NAN; // eV; NAN where the rise had too few readings
    bool reached = false;
};
struct TTstopPlotPlateau {
    double from = NAN, to = NAN; // K of Tstop
    double Tm = NAN;             // K
    double Et = NAN;             // eV; NAN where its points have no energy
};
struct TTstopPlot {
    std::vector<TTstopPlotPoint> points; // by rising Tstop
    std::vector<TTstopPlotPlateau> plateaus;
    QString xTitle = QStringLiteral("Tstop (K)");
    QString tmTitle = QStringLiteral("Tm (K)");
    QString energyTitle = QStringLiteral("E (eV)");
    // The legend's words (a window passes its own language's).
    QString reached = QStringLiteral("preheat reached Tm");
    QString shortOf = QStringLiteral("short of Tm");
    QString plateau = QStringLiteral("plateau");
    QString diagonal = QStringLiteral("Tm = Tstop");
};
TTstopPlot TstopPlotOf(const TTmTstop& series);

struct TTstopPictureLayout {
    TRectF tm, energy;     // the two plot areas, Tm above
    TAxisRange x;          // Tstop, shared
    TAxisRange tmAxis;     // K: the maxima and the line Tm = Tstop across the Tstops
    TAxisRange energyAxis; // eV: the energies with their error bars
};
TTstopPictureLayout TstopPictureLayout(const QRectF& area, const TTstopPlot& data);

// `empty`, where not empty, says why there is no verdict (in the middle
// when there are no points either).
void DrawTstopPicture(QPainter& painter, const QRectF& area, const TTstopPlot& data, const QString& empty);

} // namespace tsc
