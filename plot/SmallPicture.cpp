// SPDX-License-Identifier: MIT
#include "plot/SmallPicture.h"

#include "plot/AxisLabels.h"

namespace tsc {

QFont SmallPictureFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    return font;
}

QString SmallPictureLabel(double v) { return QString::fromStdString(FormatGroupedLabel(v, ".", "")); }

TAxisRange PaddedRange(double lo, double hi)
{
    if (!(lo <= hi))
        return {0, 1, true};
    const double room = hi > lo ? 0.05 * (hi - lo) : 1;
    return {lo - room, hi + room, false};
}

} // namespace tsc
