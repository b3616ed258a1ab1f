// SPDX-License-Identifier: MIT
#include "ui/analyzer/TstopPanel.h"

#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

#include "ui/analyzer/FitSentences.h"

namespace tsc {

namespace {

QString Kelvin(double T) { return std::isfinite(T) ? QString::number(T, 'f', 1) : QStringLiteral("—"); }

// A preheat as typed: 300, 312.5.
QString Preheat(double T) { return QString::number(T, 'g', 6); }

QString Energy(double Et, double EtError)
{
    if (!std::isfinite(Et))
        return QStringLiteral("—");
    QString text = QString::number(Et, 'f', 3);
    if (std::isfinite(EtError))
        text += QStringLiteral(" ± ") + QString::number(EtError, 'g', 2);
    return text + QStringLiteral(" eV");
}

} // namespace

TTstopChart::TTstopChart(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(260, 300);
}

void TTstopChart::Show(const TTstopPlot& data, const QString& empty)
{
    data_ = data;
    empty_ = empty;
    update();
}

void TTstopChart::Draw(QPainter& painter, const QRectF& area) const { DrawTstopPicture(painter, area, data_, empty_); }

void TTstopChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Draw(painter, rect());
}

TTstopPanel::TTstopPanel(QWidget* parent) : QWidget(parent)
{
    Verdict = new QLabel(this);
    Verdict->setWordWrap(true);
    Verdict->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Verdict->setAccessibleName(tr("Tm–Tstop の判定"));
    Plateaus = new QLabel(this);
    Plateaus->setWordWrap(true);
    Plateaus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Plateaus->setAccessibleName(tr("平坦部"));
    Chart = new TTstopChart(this);
    Chart->setAccessibleName(tr("Tm と E 対 Tstop"));
    Chart->setAccessibleDescription(tr("上: 最初の極大の温度 Tm 対 予備加熱温度 Tstop と直線 Tm = Tstop。"
                                       "下: 初期立ち上がりの E とその誤差。平坦部を橙色で"));
    Points = new QTableWidget(this);
    Points->setAccessibleName(tr("Tm–Tstop の点"));
    Points->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Points->setColumnCount(6);
    Points->setHorizontalHeaderLabels({tr("レコード"), QStringLiteral("Tstop (K)"), QStringLiteral("Tm (K)"),
                                       QStringLiteral("E (eV)"), QStringLiteral("± E (eV)"), tr("到達")});
    const QString tips[] = {
        tr("読み出したレコード"),
        tr("その前の予備加熱温度"),
        tr("雑音を超える最初の極大の温度"),
        tr("その極大の初期立ち上がりの活性化エネルギー"),
        tr("E の標準誤差"),
        tr("予備加熱がこの極大に届いた (Tstop が Tm 以上、または Tstop での読みが極大の 1/10 以上)")};
    for (int c = 0; c < Points->columnCount(); ++c)
        Points->horizontalHeaderItem(c)->setToolTip(tips[c]);
    Points->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    Points->verticalHeader()->hide();
    Points->setMinimumHeight(120);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Verdict);
    layout->addWidget(Plateaus);
    layout->addWidget(Chart, 2);
    layout->addWidget(Points, 1);
    Clear();
}

QString TTstopPanel::ShapeWords(TTmTstopShape shape)
{
    switch (shape) {
    case TTmTstopShape::Staircase:
        return tr("階段状: 離散的なトラップ準位");
    case TTmTstopShape::Continuous:
        return tr("連続的: 深さが連続的に分布したトラップ");
    case TTmTstopShape::Mixed:
        return tr("混在: 離散的な準位と連続分布の両方");
    case TTmTstopShape::Undetermined:
        break;
    }
    return tr("判定できない: 予備加熱がグローに届かないか、点が少なすぎる");
}

void TTstopPanel::Clear()
{
    series_.reset();
    const QString how = tr("レコード → Tm–Tstop 解析… から");
    Verdict->setText(how);
    Plateaus->clear();
    Points->setRowCount(0);
    Chart->Show({}, how);
}

void TTstopPanel::Show(const TTmTstop& series, const std::vector<int>& records)
{
    series_ = series;
    const bool refused = !series.refused.empty();
    const QString why = refused ? FitSentence(series.refused) : QString();
    Verdict->setText(QStringLiteral("<b>%1</b>")
                         .arg((refused ? tr("判定なし: %1").arg(why) : tr("判定: %1").arg(ShapeWords(series.shape)))
                                  .toHtmlEscaped()));
    QStringList plateaus;
    for (std::size_t k = 0; k < series.plateaus.size(); ++k) {
        const TTmTstopPlateau& p = series.plateaus[k];
        plateaus << tr("平坦部 %1: Tstop %2–%3 K, Tm %4 K, E %5")
                        .arg(k + 1)
                        .arg(Preheat(p.TstopFrom), Preheat(p.TstopTo), Kelvin(p.Tm), Energy(p.Et, p.EtError));
    }
    Plateaus->setText(refused ? QString() : plateaus.isEmpty() ? tr("平坦部なし") : plateaus.join('\n'));
    TTstopPlot plot = TstopPlotOf(series);
    plot.reached = tr("予備加熱が極大に到達");
    plot.shortOf = tr("未到達");
    plot.plateau = tr("平坦部", "legend");
    Chart->Show(plot, why);
    Points->setRowCount(static_cast<int>(series.points.size()));
    for (std::size_t k = 0; k < series.points.size(); ++k) {
        const TTmTstopPoint& p = series.points[k];
        const QString cells[] = {
            p.curve < records.size() ? QString::number(records[p.curve]) : QString(),
            Preheat(p.Tstop),
            Kelvin(p.Tm),
            p.rise ? QString::number(p.rise->Et, 'f', 3) : QStringLiteral("—"),
            p.rise ? QString::number(p.rise->EtError, 'g', 2) : QStringLiteral("—"),
            std::isfinite(p.Tm) ? (p.reached ? tr("はい") : tr("いいえ")) : QString(),
        };
        for (int c = 0; c < 6; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (!std::isfinite(p.Tm))
                item->setToolTip(tr("雑音を超える極大がないため除外"));
            Points->setItem(static_cast<int>(k), c, item);
        }
    }
}

} // namespace tsc
