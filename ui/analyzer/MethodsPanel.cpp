// SPDX-License-Identifier: MIT
#include "ui/analyzer/MethodsPanel.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <cmath>

#include "ui/analyzer/FitSentences.h"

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

// Bucci and Fieschi's range as typed: two temperatures (K) with a dash, a
// colon, a tilde or a space between them, a decimal point or comma in each.
// Empty text: no range (the method's own, above half the maximum).
struct TTypedSpan {
    bool readable = true;
    std::optional<TTemperatureSpan> span;
};
TTypedSpan ReadSpan(const QString& text)
{
    if (text.trimmed().isEmpty())
        return {};
    static const QRegularExpression pair(
        QStringLiteral(R"(^\s*(\d+(?:[.,]\d*)?|[.,]\d+)\s*(?:[-–—:~〜～]|\s)\s*(\d+(?:[.,]\d*)?|[.,]\d+)\s*$)"));
    const QRegularExpressionMatch m = pair.match(text);
    if (!m.hasMatch())
        return {false, std::nullopt};
    const auto value = [&](int k) { return m.captured(k).replace(',', '.').toDouble(); };
    return {true, TTemperatureSpan{value(1), value(2)}};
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
    AddBucciRows(*grid, row);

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

// Bucci and Fieschi's method, for a depolarisation current: its row, its
// note, and its own choice of readings and range below them.
void TMethodsPanel::AddBucciRows(QGridLayout& grid, int& row)
{
    BucciEnergy = Cell(this);
    BucciAgreement = Cell(this);
    BucciNote = Cell(this);
    BucciNote->setWordWrap(true);
    BucciSource = new QComboBox(this);
    BucciSource->addItem(tr("このピークの読み"));
    BucciSource->addItem(tr("曲線全体 − バックグラウンド"));
    BucciSource->setAccessibleName(tr("Bucci–Fieschi 法に使う読み"));
    BucciSource->setToolTip(tr("このピーク: 読みから他の成分とバックグラウンドを差し引いたもの。"
                               "曲線全体: 読みからフィットのバックグラウンドだけを差し引いたもの"));
    BucciRange = new QLineEdit(this);
    BucciRange->setPlaceholderText(tr("半値以上"));
    BucciRange->setAccessibleName(tr("Bucci–Fieschi 法の温度範囲 (K)"));
    BucciRange->setToolTip(tr("使う読みの温度範囲 T1–T2 (K)。空欄なら電流が最大値の半分を超える読み"));
    auto* bucciName = new QLabel(tr("Bucci–Fieschi 法"), this);
    bucciName->setToolTip(tr("熱刺激脱分極電流 (TSDC) の緩和時間 τ(T) = (T より後の電流の面積) / (B I(T)) の "
                             "ln τ 対 1/kT の直線: 傾きが Et、切片が ln τ0。B は設定の昇温速度"));
    grid.addWidget(bucciName, row, 0);
    grid.addWidget(BucciEnergy, row, 1);
    grid.addWidget(BucciAgreement, row++, 2);
    grid.addWidget(BucciNote, row++, 1, 1, 2);
    auto* bucciChoices = new QHBoxLayout;
    // Both narrow enough to leave the tab its width (the choice's longer
    // words elided), the range wide enough for two temperatures.
    BucciSource->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    BucciSource->setMinimumContentsLength(8);
    BucciRange->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("000–000")) + 16);
    bucciChoices->addWidget(BucciSource, 3);
    bucciChoices->addWidget(new QLabel(tr("範囲 (K)"), this));
    bucciChoices->addWidget(BucciRange, 2);
    grid.addLayout(bucciChoices, row++, 1, 1, 2);
    const auto again = [this] {
        if (checks_)
            ShowBucci(checks_->peak);
    };
    connect(BucciSource, &QComboBox::currentIndexChanged, this, again);
    connect(BucciRange, &QLineEdit::editingFinished, this, again);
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

void TMethodsPanel::SetHeatingRate(double rate)
{
    if (rate == rate_)
        return;
    rate_ = rate;
    if (checks_)
        ShowBucci(checks_->peak);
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
    ShowBucci(static_cast<std::size_t>(peak));
}

void TMethodsPanel::ShowNothing(const QString& why)
{
    for (QLabel* label :
         {FitEnergy, RiseEnergy, RiseAgreement, RiseReadings, ShapeOrder, RateEnergy, RateAgreement, RateRecords,
          GlobalEnergy, GlobalAgreement, GlobalNote, BucciEnergy, BucciAgreement, BucciNote})
        label->clear();
    bucci_.reset();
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

// Bucci and Fieschi's line on the chosen peak's own readings, or on the
// whole curve less the fit's background, at the window's heating rate:
// the energy (checked against the fit's where it is the peak's), tau0 with
// the factor it is uncertain by, the readings used; or why there is none.
void TMethodsPanel::ShowBucci(std::size_t peak)
{
    const bool own = BucciSource->currentIndex() == 0;
    for (QLabel* label : {BucciEnergy, BucciAgreement}) {
        label->setStyleSheet({});
        label->setToolTip({});
    }
    BucciAgreement->clear();
    BucciNote->setToolTip({});
    const TTypedSpan typed = ReadSpan(BucciRange->text());
    if (!typed.readable) {
        bucci_.reset();
        BucciEnergy->setText(QStringLiteral("—"));
        BucciNote->setText(tr("範囲が読めません: 「%1」。T1–T2 (K) の形で").arg(BucciRange->text()));
        return;
    }
    bucci_ =
        BucciFieschiOnFit(curve_, *result_, own ? std::optional<std::size_t>(peak) : std::nullopt, rate_, typed.span);
    const TBucciFieschi& bf = *bucci_;
    if (!bf.refused.empty()) {
        BucciEnergy->setText(QStringLiteral("—"));
        BucciNote->setText(FitSentence(bf.refused));
        return;
    }
    BucciEnergy->setText(Energy(bf.Et, bf.EtError));
    if (own)
        ShowAgreement(BucciEnergy, BucciAgreement, bf.Et, bf.EtError);
    const double factor = std::exp(bf.lnTau0Error);
    BucciNote->setText(tr("τ0 %1 s (×÷ %2), %3 点, %4–%5 K")
                           .arg(QString::number(bf.tau0, 'g', 3), QString::number(factor, 'f', 2))
                           .arg(bf.points)
                           .arg(QString::number(bf.Tfrom, 'f', 1), QString::number(bf.Tto, 'f', 1)));
    BucciNote->setToolTip(tr("ln τ0 の標準誤差 %1: τ0 は 1 標準誤差で %2 倍または 1/%2 倍まで不確か")
                              .arg(QString::number(bf.lnTau0Error, 'g', 2), QString::number(factor, 'f', 2)));
}

} // namespace tsc
