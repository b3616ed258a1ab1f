// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <string>

class TChart;
class TForm1;

// Saves what the chart shows at its size: PNG, or SVG when the path ends in
// .svg.  Returns an empty text, or why it failed.
QString SaveChartImage(TChart& chart, const QString& path);

// The chart's points with the inputs of the runs that drew them, as CSV.
std::string ChartDataCsv(const TForm1& form);

// Writes the text to the file whole, or returns why it could not.
QString SaveTextFile(const QString& path, const std::string& text);

// The context menu's commands: ask for a file, save, report a failure.
void SaveChartImageWithDialog(TForm1& form);
void SaveChartDataWithDialog(TForm1& form);
