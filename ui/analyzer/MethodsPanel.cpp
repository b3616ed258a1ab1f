// SPDX-License-Identifier: MIT
#include "ui/analyzer/MethodsPanel.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

namespace tsc {

namespace {

// A plot's legend in the window's language.
TRisePlot InOurWords(TRisePlot plot)
{
    plot.used = QCoreApplication::translate("tsc::TMethodsPanel", "使用した点");
    plot.others = QCoreApplication::translate("tsc::TMethodsPanel", "その他の点");
    plot.line = QCoreApplication::translate("tsc::TMethodsPanel", "直線");
    return plot;
}

// The spin box's cut: the initial rise's readings lie below this fraction
// of the maximum.  Above a half the traps have emptied far (first order
// reads 6 % low at 0.5); below a hundredth too few readings clear the noise.
constexpr double kCutMin = 0.01, kCutMax = 0.5, kCutStep = 0.05;

const QString kDisagreeStyle = QStringLiteral("color: #b00000; font-weight: bold");

QString Energy(double Et, double EtError)
{
    if (!std::isfinite(Et))
        return QStringLiteral("—");
    QString text = QString::number(Et, 'f', 3);
    if (std::isfinite(EtError))
        text += QStringLiteral(" ± ") + QString::number(EtError, 'g', 2);
    return text + QStringLiteral(" eV");
}

QLabel* Cell(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

TRiseChart::TRiseChart(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(240, 170);
}

void TRiseChart::Show(const TRisePlot& data, const QString& empty)
{
    data_ = data;
    empty_ = empty;
    update();
}

void TRiseChart::Draw(QPainter& painter, const QRectF& area) const { DrawRisePicture(painter, area, data_, empty_); }

void TRiseChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Draw(painter, rect());
}

TMethodsPanel::TMethodsPanel(QWidget* parent) : QWidget(parent)
{
    PeakChoice = new QComboBox(this);
    PeakChoice->setAccessibleName(tr("確かめるピーク"));
    Cut = new QDoubleSpinBox(this);
    Cut->setRange(kCutMin, kCutMax);
    Cut->setSingleStep(kCutStep);
    Cut->setDecimals(2);
    Cut->setValue(kDefaultRiseCut);
    Cut->setAccessibleName(tr("初期立ち上がりの上限 (最大値に対する比)"));
    Cut->setToolTip(tr("初期立ち上がり法はこの比より下の読みを使う。高いほど低めに出る (1 次, 0.5 で約 6 %)"));
    auto* choices = new QFormLayout;
    choices->addRow(tr("ピーク"), PeakChoice);
    choices->addRow(tr("立ち上がりの上限 (最大値比)"), Cut);

    FitEnergy = Cell(this);
    RiseEnergy = Cell(this);
    RiseAgreement = Cell(this);
    RiseReadings = Cell(this);
    RiseReadings->setWordWrap(true);
    ShapeOrder = Cell(this);
    auto* grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    int row = 0;
    const auto heading = [&](const QString& text) {
        auto* label = new QLabel(QStringLiteral("<b>%1</b>").arg(text), this);
        grid->addWidget(label, row++, 0, 1, 3);
    };
    heading(tr("活性化エネルギー Et"));
    grid->addWidget(new QLabel(tr("フィット"), this), row, 0);
    grid->addWidget(FitEnergy, row++, 1, 1, 2);
    grid->addWidget(new QLabel(tr("初期立ち上がり法"), this), row, 0);
    grid->addWidget(RiseEnergy, row, 1);
    grid->addWidget(RiseAgreement, row++, 2);
    grid->addWidget(RiseReadings, row++, 1, 1, 2);
    const QString shapeNames[] = {tr("ピーク形状法 τ"), tr("ピーク形状法 δ"), tr("ピーク形状法 ω")};
    for (int k = 0; k < 3; ++k) {
        ShapeEnergy[k] = Cell(this);
        ShapeAgreement[k] = Cell(this);
        grid->addWidget(new QLabel(shapeNames[k], this), row, 0);
        grid->addWidget(ShapeEnergy[k], row, 1);
        grid->addWidget(ShapeAgreement[k], row++, 2);
    }
    grid->addWidget(new QLabel(tr("対称因子 μg"), this), row, 0);
    grid->addWidget(ShapeOrder, row++, 1, 1, 2);
    RateEnergy = Cell(this);
    RateAgreement = Cell(this);
    RateRecords = Cell(this);
    RateRecords->setWordWrap(true);
    grid->addWidget(new QLabel(tr("昇温速度法"), this), row, 0);
    grid->addWidget(RateEnergy, row, 1);
    grid->addWidget(RateAgreement, row++, 2);
    grid->addWidget(RateRecords, row++, 1, 1, 2);
    GlobalEnergy = Cell(this);
    GlobalAgreement = Cell(this);
    GlobalNote = Cell(this);
    GlobalNote->setWordWrap(true);
    grid->addWidget(new QLabel(tr("全体フィット"), this), row, 0);
    grid->addWidget(GlobalEnergy, row, 1);
    grid->addWidget(GlobalAgreement, row++, 2);
    grid->addWidget(GlobalNote, row++, 1, 1, 2);

    RiseChart = new TRiseChart(this);
    RiseChart->setAccessibleName(tr("初期立ち上がりのアレニウスプロット"));
    RiseChart->setAccessibleDescription(
        tr("ln I 対 1/kT。成分の立ち上がり側の読みを薄く、使った読みを濃く、その直線を赤で"));
    RateChart = new TRiseChart(this);
    RateChart->setAccessibleName(tr("昇温速度法のプロット"));
    RateChart->setAccessibleDescription(tr("ln (Tm²/B) 対 1/kTm。レコードごとの最大と、その直線を赤で"));
    Plots = new QTabWidget(this);
    Plots->addTab(RiseChart, tr("初期立ち上がり"));
    Plots->addTab(RateChart, tr("昇温速度"));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choices);
    layout->addLayout(grid);
    layout->addWidget(Plots, 1);

    connect(PeakChoice, &QComboBox::currentIndexChanged, this, [this](int peak) {
        Update();
        emit PeakChosen(peak);
    });
    connect(Cut, &QDoubleSpinBox::valueChanged, this, [this] { Update(); });
    Update();
}

void TMethodsPanel::Show(const TMeasuredCurve& curve, const std::optional<TDeconvolution>& result)
{
    curve_ = curve;
    result_ = result;
    const int keep = PeakChoice->currentIndex();
    const QSignalBlocker quiet(PeakChoice);
    PeakChoice->clear();
    if (result_)
        for (std::size_t k = 0; k < result_->fit.peaks.size(); ++k)
            PeakChoice->addItem(
                tr("ピーク %1 (%2 K)").arg(k + 1).arg(QString::number(result_->fit.peaks[k].Tm, 'f', 1)));
    PeakChoice->setCurrentIndex(keep >= 0 && keep < PeakChoice->count() ? keep : 0);
    Update();
}

void TMethodsPanel::SelectPeak(int peak)
{
    if (peak < 0 || peak >= PeakChoice->count() || peak == PeakChoice->currentIndex())
        return;
    const QSignalBlocker quiet(PeakChoice); // chosen elsewhere: not said back
    PeakChoice->setCurrentIndex(peak);
    Update();
}

void TMethodsPanel::ShowHeatingRates(const std::vector<TRecordMaxima>& records,
                                     const std::optional<TGlobalResult>& global)
{
    records_ = records;
    global_ = global;
    Update();
}

int TMethodsPanel::Peak() const { return result_ ? PeakChoice->currentIndex() : -1; }

void TMethodsPanel::Update()
{
    const int peak = PeakChoice->currentIndex();
    if (!result_ || peak < 0 || curve_.T.empty()) {
        checks_.reset();
        ShowNothing(tr("フィットの結果がありません"));
        return;
    }
    checks_ = CheckMethods(curve_, *result_, static_cast<std::size_t>(peak), Cut->value());
    const TFitPeak& p = result_->fit.peaks[static_cast<std::size_t>(peak)];
    FitEnergy->setText(p.holdEt ? tr("%1 (固定)").arg(Energy(p.Et, NAN)) : Energy(p.Et, p.EtError));
    ShowRise();
    ShowShape();
    ShowRates(static_cast<std::size_t>(peak));
    ShowGlobal(static_cast<std::size_t>(peak));
}

void TMethodsPanel::ShowNothing(const QString& why)
{
    for (QLabel* label : {FitEnergy, RiseEnergy, RiseAgreement, RiseReadings, ShapeOrder, RateEnergy, RateAgreement,
                          RateRecords, GlobalEnergy, GlobalAgreement, GlobalNote})
        label->clear();
    for (int k = 0; k < 3; ++k) {
        ShapeEnergy[k]->clear();
        ShapeAgreement[k]->clear();
    }
    FitEnergy->setText(why);
    RiseChart->Show({}, why);
    RateChart->Show({}, why);
}

void TMethodsPanel::ShowAgreement(QLabel* energy, QLabel* agreement, double Et, double EtError)
{
    const TDisagreement d = CompareEnergies(Et, EtError, checks_->fitEt, checks_->fitEtError);
    QString gap;
    if (std::isfinite(d.sigmas))
        gap = QStringLiteral("%1σ").arg(QString::number(d.sigmas, 'f', 1));
    else if (std::isfinite(d.percent))
        gap = QStringLiteral("%1 %").arg(QString::number(d.percent, 'f', 1));
    const QString limit =
        std::isfinite(d.sigmas) ? QStringLiteral("%1σ").arg(kFlagSigmas) : QStringLiteral("%1 %").arg(kFlagPercent);
    // The word says it as well as the colour does.
    agreement->setText(gap.isEmpty() ? QString()
                       : d.flagged   ? tr("✗ 不一致 (差 %1)").arg(gap)
                                     : tr("一致 (差 %1)").arg(gap));
    const QString tip = gap.isEmpty() ? QString()
                        : d.flagged   ? tr("フィットの Et と %1 違う (%2 を超える)").arg(gap, limit)
                                      : tr("フィットの Et との差 %1 (%2 以内)").arg(gap, limit);
    for (QLabel* label : {energy, agreement}) {
        label->setStyleSheet(d.flagged ? kDisagreeStyle : QString());
        label->setToolTip(tip);
    }
}

void TMethodsPanel::ShowRise()
{
    const TMethodChecks& c = *checks_;
    const QString cutText = QString::number(100 * c.cut, 'g', 3);
    if (!c.rise) {
        // The label says it in one line (a wrapped one is clipped where the
        // tab is short); its tooltip and the plot say it whole.
        const QString why = tr("立ち上がり側に、最大値の %1 % 未満で雑音 (3σ) を超える読みが 3 点未満").arg(cutText);
        const QString briefly = tr("立ち上がりの読みが 3 点未満 (%1 % 未満, 3σ 超)").arg(cutText);
        RiseEnergy->setText(QStringLiteral("—"));
        RiseEnergy->setStyleSheet({});
        RiseEnergy->setToolTip(why);
        RiseAgreement->clear();
        RiseAgreement->setStyleSheet({});
        RiseAgreement->setToolTip({});
        RiseReadings->setText(briefly);
        RiseReadings->setToolTip(why);
        RiseChart->Show(InOurWords(RisePlotOf(c)), why);
        return;
    }
    const TInitialRise& r = *c.rise;
    RiseEnergy->setText(Energy(r.Et, r.EtError));
    ShowAgreement(RiseEnergy, RiseAgreement, r.Et, r.EtError);
    RiseReadings->setToolTip({});
    RiseReadings->setText(tr("%1 点, %2–%3 K (最大値の %4 % 未満)")
                              .arg(r.points)
                              .arg(QString::number(r.Tfrom, 'f', 1), QString::number(r.Tto, 'f', 1), cutText));
    RiseChart->Show(InOurWords(RisePlotOf(c)), {});
}

void TMethodsPanel::ShowShape()
{
    const TMethodChecks& c = *checks_;
    if (!c.shape) {
        const QString why = tr("ピークが両側で半値まで下がらない");
        for (int k = 0; k < 3; ++k) {
            ShapeEnergy[k]->setText(QStringLiteral("—"));
            ShapeEnergy[k]->setStyleSheet({});
            ShapeEnergy[k]->setToolTip(why);
            ShapeAgreement[k]->clear();
            ShapeAgreement[k]->setStyleSheet({});
            ShapeAgreement[k]->setToolTip({});
        }
        ShapeOrder->setText(QStringLiteral("— ") + why);
        return;
    }
    const TPeakShape& s = *c.shape;
    const double energies[] = {s.EtTau, s.EtDelta, s.EtOmega};
    for (int k = 0; k < 3; ++k) {
        ShapeEnergy[k]->setText(Energy(energies[k], NAN));
        ShowAgreement(ShapeEnergy[k], ShapeAgreement[k], energies[k], NAN);
    }
    ShapeOrder->setText(tr("%1 → 次数 %2 (1 次 0.42, 2 次 0.52)")
                            .arg(QString::number(s.muG, 'f', 3), QString::number(s.order, 'f', 2)));
}

void TMethodsPanel::ShowRates(std::size_t peak)
{
    const TRateChecks rates = CheckHeatingRates(records_, result_->fit.peaks[peak].Tm);
    TRisePlot plot = InOurWords(RatePlotOf(rates));
    if (!rates.line) {
        QString why;
        switch (rates.refusal) {
        case TRateRefusal::NoRecords:
        case TRateRefusal::None:
            why = tr("複数の昇温速度のレコードのフィットから");
            break;
        case TRateRefusal::TooFewRecords:
            why = tr("このピークのあるレコードが 2 つ未満");
            break;
        case TRateRefusal::OneRate:
            why = tr("すべてのレコードが %1 K/s: 昇温速度が 2 つ以上必要").arg(QString::number(rates.rate, 'g', 4));
            break;
        case TRateRefusal::NoRise:
            why = tr("最大の温度が昇温速度とともに上がらない");
            break;
        }
        RateEnergy->setText(QStringLiteral("—"));
        for (QLabel* label : {RateEnergy, RateAgreement}) {
            label->setStyleSheet({});
            label->setToolTip({});
        }
        RateAgreement->clear();
        RateRecords->setText(why);
        RateRecords->setToolTip(
            tr("レコード → すべての TL レコードをフィット: 各レコードのこのピークの最大 Tm と昇温速度 B から"));
        RateChart->Show(plot, why);
        return;
    }
    const THeatingRates& r = *rates.line;
    RateEnergy->setText(Energy(r.Et, r.EtError));
    // Two rates give a line without scatter, so no error: compared in per cent.
    ShowAgreement(RateEnergy, RateAgreement, r.Et, r.EtError);
    RateRecords->setText(tr("%1 レコード, Vt %2 Hz").arg(r.rates).arg(QString::number(r.Vt, 'g', 3)));
    RateChart->Show(plot, {});
}

// The global fit over the records' heating rates: the peak's shared energy
// beside the fit's, or why there is none.
void TMethodsPanel::ShowGlobal(std::size_t peak)
{
    const bool shown = global_ && global_->status == TFitStatus::Converged && peak < global_->peaks.size();
    if (!shown) {
        GlobalEnergy->setText(QStringLiteral("—"));
        for (QLabel* label : {GlobalEnergy, GlobalAgreement}) {
            label->setStyleSheet({});
            label->setToolTip({});
        }
        GlobalAgreement->clear();
        GlobalNote->setText(!global_ ? tr("昇温速度の違う 2 つ以上のレコードをまとめて")
                            : global_->status != TFitStatus::Converged
                                ? tr("全体フィットに失敗: %1").arg(QString::fromStdString(global_->why))
                                : tr("全体フィットにこのピークがない"));
        GlobalNote->setToolTip(tr("レコード → すべての TL レコードをフィット: 各ピークの Et と Vt をすべての"
                                  "レコードで共通にして、レコードの読みすべてを一度にフィット"));
        return;
    }
    const TGlobalPeak& p = global_->peaks[peak];
    GlobalEnergy->setText(Energy(p.Et, p.EtError));
    ShowAgreement(GlobalEnergy, GlobalAgreement, p.Et, p.EtError);
    GlobalNote->setText(tr("%1 レコード, Vt %2 Hz, FOM %3 %")
                            .arg(global_->curves.size())
                            .arg(QString::number(std::exp(p.lnS), 'g', 3))
                            .arg(QString::number(global_->fom, 'f', 2)));
    GlobalNote->setToolTip({});
}

} // namespace tsc
