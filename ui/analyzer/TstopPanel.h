// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>
#include <optional>
#include <vector>

#include "fit/TmTstop.h"
#include "plot/TstopPicture.h"

class QLabel;
class QTableWidget;

namespace tsc {

// Tm and E against Tstop, drawn by DrawTstopPicture.
class TTstopChart : public QWidget {
    Q_OBJECT

public:
    explicit TTstopChart(QWidget* parent = nullptr);
    void Show(const TTstopPlot& data, const QString& empty);
    void Draw(QPainter& painter, const QRectF& area) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TTstopPlot data_;
    QString empty_;
};

// The analyzer's Tm-Tstop tab: a reader file's glow records read out after
// rising preheats, what they make of the traps (a staircase of discrete
// levels, a continuous distribution, both, or undetermined) or why there is
// no verdict, each plateau, the plots of Tm and E against Tstop, and every
// record's point.
class TTstopPanel : public QWidget {
    Q_OBJECT

public:
    explicit TTstopPanel(QWidget* parent = nullptr);

    // The series of the records `records` (their numbers, in the order the
    // curves were given to AnalyseTmTstop).
    void Show(const TTmTstop& series, const std::vector<int>& records);
    void Clear();
    const std::optional<TTmTstop>& Series() const { return series_; }
    // The verdict in the window's words.
    static QString ShapeWords(TTmTstopShape shape);

    QLabel* Verdict;
    QLabel* Plateaus;
    TTstopChart* Chart;
    QTableWidget* Points;

private:
    std::optional<TTmTstop> series_;
};

} // namespace tsc
