// SPDX-License-Identifier: MIT
#pragma once

#include <QPainter>
#include <QRectF>
#include <QString>
#include <optional>
#include <vector>

#include "plot/ChartLook.h"
#include "fit/GlowFit.h"
#include "fit/MeasuredCurve.h"
#include "plot/ZoomPan.h"

namespace tsc {

// A measured glow curve with its fit, in a plain scientific look (white,
// dark axes): the points, the fit, each component in its own colour and the
// background in the main panel, the residual in a narrow panel below on the
// same temperature axis, a legend on the right.  Painted on any rectangle
// of any device; the widget, the PNG and the SVG all come from here.
// On a logarithmic signal axis the main panel's vertical limits are
// decades (log10 of the signal) and readings at or below zero are not drawn;
// in degrees Celsius only the temperature axis's labels change (its limits
// stay in kelvin).
// The words a picture writes: English by default (tsc-fit --plot); a window
// passes its own language's.  `peak` holds %1 for the component's number
// and %2 for its Tm with the unit.
struct TFitWords {
    QString measured = QStringLiteral("measured");
    QString fit = QStringLiteral("fit");
    QString peak = QStringLiteral("peak %1 (%2)");
    QString background = QStringLiteral("background");
    QString residual = QStringLiteral("residual");
};

struct TFitView {
    std::optional<TLimits> shown; // zoomed or panned limits of the main panel
    int highlighted = -1;         // a component drawn wider (hover)
    bool logSignal = false;
    bool celsius = false;
    TFitWords words;
    // The fit's own doubts: components whose values it cannot vouch for
    // (their numbers drawn in red with a '!'), and a line over the main
    // panel for the whole fit (not converged, the count at its limit).
    std::vector<bool> doubtful;
    QString caution;
};

struct TFitPictureLayout {
    TRectF main;       // the main plot area
    TRectF residual;   // the residual panel (empty without a fit)
    TLimits automatic; // the limits the data alone give the main panel
    // The legend's box: right of the panels on a wide picture; on a narrow
    // one inside the main panel's upper corner over the lower side of the
    // curve, the panel's top raised so that no reading lies under it.
    TRectF legend;
    bool legendInside = false;
};
TFitPictureLayout FitPictureLayout(const QRectF& area, const TMeasuredCurve& curve, const TFitResult* fit,
                                   bool logSignal = false);

// The vertical axis's title: the file's header name of the signal column
// ("counts" for a reader file's TL record), or 'I' for a file without a
// header.
QString SignalAxisTitle(const TMeasuredCurve& curve);

// A value label of the signal axis, `largest` the largest magnitude on it:
// plain digits from tenths to tens of thousands ("140", "0.25"), an
// exponent beyond ("2E+05", "5E-03").
QString SignalLabel(double v, double largest);

void DrawFitPicture(QPainter& painter, const QRectF& area, const TMeasuredCurve& curve, const TFitResult* fit,
                    const TFitView& view);

// The component whose curve passes within `reach` pixels of the point, or -1;
// the background is number fit->peaks.size().
int ComponentAt(const QRectF& area, const TMeasuredCurve& curve, const TFitResult& fit, const TFitView& view,
                QPointF point, double reach = 6);

// The name a component goes by: "peak 2 (384.4 K)" or "peak 2 (111.3 °C)",
// "background".
QString ComponentName(const TFitResult& fit, int component, bool celsius = false, const TFitWords& words = {});

// Where a component's label stands: its number above its maximum (T in K,
// the signal), one per component in order; none for a component with no
// finite value.
struct TPeakLabel {
    int component;
    double T, value;
};
std::vector<TPeakLabel> PeakLabels(const TMeasuredCurve& curve, const TFitResult& fit);

} // namespace tsc
