#pragma once

#include <QWidget>
#include <memory>
#include <vector>

#include "FastLineSeries.h"

// The result chart: line series drawn on autoscaled axes.
class TChart : public QWidget {
    Q_OBJECT

public:
    explicit TChart(QWidget* parent = nullptr);
    ~TChart() override;

    // The series in the order they were added; the chart owns them.
    TFastLineSeries* AddSeries();
    TFastLineSeries* Series(int index) const { return series_.at(static_cast<std::size_t>(index)).get(); }
    int SeriesCount() const { return static_cast<int>(series_.size()); }

    // Marks the chart for redrawing after its series changed.
    void Invalidate() { update(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<std::unique_ptr<TFastLineSeries>> series_;
};
