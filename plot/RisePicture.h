// SPDX-License-Identifier: MIT
#pragma once

#include <QPainter>
#include <QRectF>
#include <QString>
#include <vector>

#include "plot/ChartLook.h"
#include "plot/ChartScale.h"
#include "fit/MethodChecks.h"

namespace tsc {

// The initial rise's Arrhenius plot: ln I against 1/kT (eV^-1) for the
// readings of one component's rising side, faint, the ones the method used
// filled, and the fitted line across those.  The heating-rate method's
// ln(Tm^2/B) against 1/kTm is drawn the same way, with its own titles.
// Painted on any rectangle in the fit picture's plain look.
struct TRisePlot {
    std::vector<TRisePoint> points;
    // The line y = intercept + slope x; drawn where the slope is finite,
    // across the used points' range [xFrom, xTo].
    double slope = NAN, intercept = NAN;
    double xFrom = NAN, xTo = NAN;
    QString xTitle = QStringLiteral("1/kT (eV⁻¹)");
    QString yTitle = QStringLiteral("ln I");
    // The legend's words (a window passes its own language's).
    QString used = QStringLiteral("used");
    QString others = QStringLiteral("other readings");
    QString line = QStringLiteral("line");
};
TRisePlot RisePlotOf(const TMethodChecks& checks);
TRisePlot RatePlotOf(const TRateChecks& checks);

struct TRisePictureLayout {
    TRectF plot;     // the plot area
    TAxisRange x, y; // 1/kT and ln I, with a little room round the points
};
TRisePictureLayout RisePictureLayout(const QRectF& area, const TRisePlot& data);

// `empty`, where not empty, says why there is no line (in the middle when
// there are no points either).
void DrawRisePicture(QPainter& painter, const QRectF& area, const TRisePlot& data, const QString& empty);

} // namespace tsc
