// SPDX-License-Identifier: MIT
#pragma once

#include <QFont>
#include <QString>

#include "plot/ChartScale.h"

namespace tsc {

// What the small plots of the methods share (the initial rise's Arrhenius
// plot, the Tm-Tstop series): their font, their axis labels, their ranges.

// DejaVu Sans at 11 pixels: a point and a comma that cannot be mistaken.
QFont SmallPictureFont();

// "#,##0.###" with '.', whatever the locale.
QString SmallPictureLabel(double v);

// The range lo..hi with a twentieth of its width to spare on each side (the
// points off the frame), or one unit round a single value; empty where
// lo > hi or either is not a number.
TAxisRange PaddedRange(double lo, double hi);

} // namespace tsc
