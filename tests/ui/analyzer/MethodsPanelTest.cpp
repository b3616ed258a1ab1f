// SPDX-License-Identifier: MIT
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>
#include <cmath>

#include "tests/ui/analyzer/AnalyzerFixture.h"
#include "ui/analyzer/FitChart.h"
#include "fit/GlowModel.h"
#include "ui/analyzer/MethodsPanel.h"
#include "fit/NoiseModel.h"
#include "tests/fit/RateEquation.h"

using namespace tsc;

using namespace analyzer_fixture;

namespace {

// The true energy of a fixture peak given by Tm (K) and E/kTm.
double TrueEt(double Tm, double ratio) { return ratio * kBoltzmannEv * Tm; }

// The agreement cells of the panel: the initial rise's and the three
// peak-shape energies'.
std::vector<QLabel*> Agreements(const TMethodsPanel& panel)
{
    return {panel.RiseAgreement, panel.ShapeAgreement[0], panel.ShapeAgreement[1], panel.ShapeAgreement[2]};
}

bool Flagged(const QLabel* label) { return label->text().contains(QStringLiteral("不一致")); }

} // namespace

// Two first-order peaks well apart (E/kTm 28 at 330 K, 30 at 390 K): the
// panel follows the row chosen in the table, and for each peak shows the
// initial rise within its stated accuracy (first order, cut 0.1: about 1 %
// low, inside its error) and the peak shape within the formulas' few per
// cent of the true energy, all agreeing with the fit.
TEST_F(AnalyzerTest, MethodsPanelReadsEachPeaksEnergy)
{
    window->OpenFile(WriteTwoPeaks(folder));
    ASSERT_TRUE(WaitForFit(*window));
    ASSERT_TRUE(window->Result());
    ASSERT_EQ(window->Result()->fit.peaks.size(), 2U);
    const double ratios[] = {28, 30};
    const TMethodsPanel& panel = *window->Controls().Methods;
    for (int k : {1, 0}) {
        SCOPED_TRACE(k);
        window->Controls().Table->selectRow(k);
        EXPECT_EQ(panel.Peak(), k);
        EXPECT_EQ(panel.PeakChoice->currentIndex(), k);
        ASSERT_TRUE(panel.Checks());
        const TMethodChecks& c = *panel.Checks();
        const double E = TrueEt(kTwoTm[k], ratios[k]);
        ASSERT_TRUE(c.rise);
        EXPECT_NEAR(c.rise->Et, E, std::max(2 * c.rise->EtError, 0.02 * E));
        EXPECT_GE(c.rise->points, 3U);
        EXPECT_TRUE(panel.RiseEnergy->text().startsWith(QString::number(c.rise->Et, 'f', 3)))
            << panel.RiseEnergy->text().toStdString();
        ASSERT_TRUE(c.shape);
        for (double Et : {c.shape->EtTau, c.shape->EtDelta, c.shape->EtOmega})
            EXPECT_NEAR(Et, E, 0.05 * E);
        EXPECT_NEAR(c.shape->order, 1, 0.15);
        EXPECT_TRUE(panel.ShapeEnergy[1]->text().startsWith(QString::number(c.shape->EtDelta, 'f', 3)));
        for (const QLabel* label : Agreements(panel)) {
            EXPECT_FALSE(Flagged(label)) << label->text().toStdString();
            EXPECT_TRUE(label->styleSheet().isEmpty());
        }
        // The readings used are marked among the rising side's in the plot.
        std::size_t used = 0;
        for (const TRisePoint& p : c.risePoints)
            used += p.used ? 1 : 0;
        EXPECT_EQ(used, c.rise->points);
        EXPECT_GT(c.risePoints.size(), used);
    }
    // A higher cut takes more readings; the choice of peak stays.
    const std::size_t before = panel.Checks()->rise->points;
    window->Controls().Methods->Cut->setValue(0.3);
    ASSERT_TRUE(panel.Checks()->rise);
    EXPECT_GT(panel.Checks()->rise->points, before);
    EXPECT_EQ(panel.Peak(), 0);
    // Choosing in the panel chooses the table's row.
    window->Controls().Methods->PeakChoice->setCurrentIndex(1);
    ASSERT_FALSE(window->Controls().Table->selectedItems().isEmpty());
    EXPECT_EQ(window->Controls().Table->selectedItems().front()->row(), 1);
    // A component's menu opened on the chart chooses that peak too.
    emit window->Controls().Chart->ContextMenuRequested(QPoint(10, 10), 0);
    EXPECT_EQ(panel.Peak(), 0);
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
        menu->close();
}

// The fit's energy held 20 % too high by hand: the initial rise, read on
// the component's own readings, now disagrees, said in words beside the
// red, with a tooltip giving the gap in standard errors.  (The peak shape is
// read on the fitted component, whose shape follows the held energy: it
// agrees.)  Freed again, the refit agrees once more.
TEST(MethodsPanel, MarksAMethodThatDisagreesWithAHeldEnergy)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    TFitters fitters;
    fitters.refit = [](const TMeasuredCurve& curve, const TFitStart& start) {
        TFitStart wrong = start;
        for (TFitPeak& p : wrong.peaks)
            if (p.holdEt)
                p.Et *= 1.2;
        return Refit(curve, wrong);
    };
    TAnalyzerWindow window(nullptr, fitters);
    window.show();
    window.OpenFile(WriteTwoPeaks(folder));
    ASSERT_TRUE(WaitForFit(window));
    ASSERT_TRUE(window.Result());
    window.Controls().Table->selectRow(0);
    window.EditPeak(0, TAnalyzerWindow::TPeakEdit::HoldEt);
    ASSERT_TRUE(WaitForFit(window));
    ASSERT_TRUE(window.Result()->fit.peaks[0].holdEt);
    const TMethodsPanel& panel = *window.Controls().Methods;
    ASSERT_EQ(panel.Peak(), 0);
    EXPECT_TRUE(panel.FitEnergy->text().contains(QStringLiteral("固定")));
    for (const QLabel* label : {panel.RiseEnergy, panel.RiseAgreement}) {
        EXPECT_FALSE(label->styleSheet().isEmpty());
        EXPECT_TRUE(label->toolTip().contains(QStringLiteral("σ"))) << label->toolTip().toStdString();
    }
    EXPECT_TRUE(Flagged(panel.RiseAgreement)) << panel.RiseAgreement->text().toStdString();
    EXPECT_TRUE(panel.ShapeAgreement[0]->text().contains(QStringLiteral("%")));

    window.EditPeak(0, TAnalyzerWindow::TPeakEdit::HoldEt); // freed
    ASSERT_TRUE(WaitForFit(window));
    ASSERT_FALSE(window.Result()->fit.peaks[0].holdEt);
    EXPECT_FALSE(Flagged(panel.RiseAgreement)) << panel.RiseAgreement->text().toStdString();
}

// A curve read only from near its top: too few rising readings for the
// initial rise, no half height on the low side for the peak shape.  Each
// says "—" and why, never a number.
TEST_F(AnalyzerTest, MethodsPanelSaysWhyAMethodFails)
{
    const THeating heating{250, 1, 1};
    const std::vector<TTrapLevel> levels = {*LevelFromPeak({1.0, 330, 30 * kBoltzmannEv * 330, 1}, heating)};
    std::vector<double> T, I;
    for (int t = 250; t <= 420; ++t)
        T.push_back(t);
    TscCurrents(levels, heating, T, I);
    QString text = "T,I\n";
    for (std::size_t i = 0; i < T.size(); ++i)
        if (T[i] >= 326) // above 90 % of the maximum on the rising side
            text += QString::number(T[i], 'g', 17) + ',' + QString::number(I[i], 'g', 17) + '\n';
    const QString path = folder.filePath("top.csv");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    file.close();

    window->OpenFile(path);
    ASSERT_TRUE(WaitForFit(*window));
    ASSERT_TRUE(window->Result());
    const TMethodsPanel& panel = *window->Controls().Methods;
    ASSERT_TRUE(panel.Checks());
    EXPECT_FALSE(panel.Checks()->rise);
    EXPECT_FALSE(panel.Checks()->shape);
    EXPECT_EQ(panel.RiseEnergy->text(), QStringLiteral("—"));
    EXPECT_TRUE(panel.RiseReadings->text().contains(QStringLiteral("3 点未満")))
        << panel.RiseReadings->text().toStdString();
    EXPECT_FALSE(panel.RiseEnergy->toolTip().isEmpty());
    for (const QLabel* label : panel.ShapeEnergy)
        EXPECT_EQ(label->text(), QStringLiteral("—"));
    EXPECT_TRUE(panel.ShapeOrder->text().contains(QStringLiteral("半値"))) << panel.ShapeOrder->text().toStdString();
    for (const QLabel* label : Agreements(panel))
        EXPECT_FALSE(Flagged(label));
}

// The rule of agreement: within two combined standard errors where the
// method has an error, within 5 % of the fit's energy where it has none; a
// held energy (error 0) adds nothing to the method's error.
TEST(CompareEnergies, SigmasWithAnErrorPerCentWithout)
{
    struct TCase {
        const char* what;
        double Et, EtError, fitEt, fitEtError;
        double sigmas, percent;
        bool flagged;
    } cases[] = {
        {"1.5 combined sigma", 1.03, 0.016, 1.0, 0.012, 1.5, NAN, false},
        {"2.5 combined sigma", 1.05, 0.016, 1.0, 0.012, 2.5, NAN, true},
        {"held energy: the method's error alone", 0.9, 0.04, 1.0, 0, 2.5, NAN, true},
        {"fit without an error", 0.97, 0.02, 1.0, NAN, 1.5, NAN, false},
        {"no error: 4 %", 1.04, NAN, 1.0, 0.01, NAN, 4, false},
        {"no error: 6 % low", 0.94, NAN, 1.0, 0.01, NAN, 6, true},
        {"no error on either side and none held", 1.1, NAN, 1.0, NAN, NAN, 10, true},
        {"the method found nothing", NAN, NAN, 1.0, 0.01, NAN, NAN, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TDisagreement d = CompareEnergies(c.Et, c.EtError, c.fitEt, c.fitEtError);
        EXPECT_EQ(std::isnan(d.sigmas), std::isnan(c.sigmas));
        if (!std::isnan(c.sigmas)) {
            EXPECT_NEAR(d.sigmas, c.sigmas, 1e-9);
        }
        EXPECT_EQ(std::isnan(d.percent), std::isnan(c.percent));
        if (!std::isnan(c.percent)) {
            EXPECT_NEAR(d.percent, c.percent, 1e-9);
        }
        EXPECT_EQ(d.flagged, c.flagged);
    }
}

namespace {

// The maximum of a first-order peak heated at B K/s: the root of
// B E / (k Tm^2) = s exp(-E / (k Tm)), by bisection in long double.
double FirstOrderTm(double E, double s, double B)
{
    const long double k = kBoltzmannEv;
    long double lo = 100, hi = 2000;
    for (int i = 0; i < 200; ++i) {
        const long double Tm = (lo + hi) / 2;
        const long double excess = B * E / (k * Tm * Tm) - s * std::exp(-E / (k * Tm));
        (excess > 0 ? lo : hi) = Tm; // below the maximum the left side wins
    }
    return static_cast<double>((lo + hi) / 2);
}

// One first-order peak of E eV at Tm (K) as a fitted solution of a curve
// read every kelvin, noise-free but for the floor.
struct TSolved {
    TMeasuredCurve curve;
    TDeconvolution result;
};
TSolved OnePeak(double Tm, double Et)
{
    TSolved s;
    for (int t = 250; t <= 450; ++t)
        s.curve.T.push_back(t);
    TFitPeak p;
    p.Im = 1;
    p.Tm = Tm;
    p.Et = Et;
    p.EtError = 0.005;
    s.result.fit.peaks = {p};
    s.curve.I = PeakValues(s.result.fit, 0, s.curve.T.front(), s.curve.T);
    s.result.fit.fit = s.curve.I;
    s.result.noise.sigma.assign(s.curve.T.size(), kNoiseFloor);
    return s;
}

} // namespace

// The heating-rate method across the file's records: maxima at four rates
// from the exact first-order peak condition give the energy back; a record
// without the chosen peak is left out; one record alone gives no line, and
// the panel says why.  The fit's energy far off is marked.
TEST(MethodsPanel, HeatingRatesLineFromTheRecordsMaxima)
{
    const double E = 1.0, s = 1e12;
    std::vector<TRecordMaxima> records;
    for (double B : {0.5, 1.0, 2.0, 5.0})
        records.push_back({B, {FirstOrderTm(0.8, s, B), FirstOrderTm(E, s, B)}});
    records.push_back({3.0, {FirstOrderTm(0.8, s, 3.0)}}); // the second peak not found here

    const struct {
        const char* what;
        double fitEt;
        bool flagged;
    } cases[] = {{"the fit agrees", 1.0, false}, {"the fit 15 % high", 1.15, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TMethodsPanel panel;
        const TSolved solved = OnePeak(FirstOrderTm(E, s, 1.0), c.fitEt);
        TDeconvolution two = solved.result;
        two.fit.peaks.insert(two.fit.peaks.begin(), two.fit.peaks.front());
        two.fit.peaks.front().Tm -= 60; // a peak below, so the chosen one is the second
        panel.Show(solved.curve, two);
        panel.SelectPeak(1);
        panel.ShowHeatingRates(records);
        const TRateChecks rates = CheckHeatingRates(records, two.fit.peaks[1].Tm);
        ASSERT_TRUE(rates.line);
        EXPECT_EQ(rates.line->rates, 4U);
        EXPECT_NEAR(rates.line->Et, E, 1e-6);
        EXPECT_NEAR(rates.line->Vt, s, 1e-4 * s);
        // The line drawn passes through its points.
        for (const TRisePoint& p : rates.points)
            EXPECT_NEAR(rates.intercept + rates.line->Et * p.x, p.lnI, 1e-6);
        EXPECT_TRUE(panel.RateEnergy->text().startsWith(QStringLiteral("1.000")))
            << panel.RateEnergy->text().toStdString();
        EXPECT_TRUE(panel.RateRecords->text().startsWith(QStringLiteral("4 ")))
            << panel.RateRecords->text().toStdString();
        EXPECT_EQ(Flagged(panel.RateAgreement), c.flagged) << panel.RateAgreement->text().toStdString();
    }

    TMethodsPanel panel;
    const TSolved solved = OnePeak(FirstOrderTm(E, s, 1.0), E);
    panel.Show(solved.curve, solved.result);
    panel.ShowHeatingRates({records.front()});
    EXPECT_EQ(panel.RateEnergy->text(), QStringLiteral("—"));
    EXPECT_FALSE(panel.RateRecords->text().isEmpty());
    panel.ShowHeatingRates({});
    EXPECT_TRUE(panel.RateRecords->text().contains(QStringLiteral("レコード")));
}

// The global fit's row: the chosen peak's shared energy beside the fit's,
// marked when it disagrees; a failed global fit or none says why.
TEST(MethodsPanel, GlobalFitRowShowsTheSharedEnergyOrWhyNot)
{
    const double E = 1.0, s = 1e12;
    const TSolved solved = OnePeak(FirstOrderTm(E, s, 1.0), E);
    TGlobalResult global;
    global.status = TFitStatus::Converged;
    global.peaks.push_back({});
    global.peaks.front().Et = 1.002;
    global.peaks.front().EtError = 0.004;
    global.peaks.front().lnS = std::log(s);
    global.curves.resize(3);
    global.fom = 1.5;
    TGlobalResult failed;
    failed.why = "the solver did not converge";

    const struct {
        const char* what;
        double fitEt;
        std::optional<TGlobalResult> global;
        const char* energy; // the cell begins so
        bool flagged;
        const char* note; // the note holds this
    } cases[] = {
        {"agreeing", E, global, "1.00", false, "3 "},
        {"the fit 15 % high", 1.15, global, "1.00", true, "3 "},
        {"failed", E, failed, "—", false, "the solver did not converge"},
        {"none", E, std::nullopt, "—", false, "レコード"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TMethodsPanel panel;
        TDeconvolution result = solved.result;
        result.fit.peaks.front().Et = c.fitEt;
        panel.Show(solved.curve, result);
        panel.ShowHeatingRates({{1.0, {FirstOrderTm(E, s, 1.0)}}, {2.0, {FirstOrderTm(E, s, 2.0)}}}, c.global);
        EXPECT_TRUE(panel.GlobalEnergy->text().startsWith(QString::fromUtf8(c.energy)))
            << panel.GlobalEnergy->text().toStdString();
        EXPECT_EQ(Flagged(panel.GlobalAgreement), c.flagged) << panel.GlobalAgreement->text().toStdString();
        EXPECT_TRUE(panel.GlobalNote->text().contains(QString::fromUtf8(c.note)))
            << panel.GlobalNote->text().toStdString();
    }
}

// The heating-rate method takes each record's maximum nearest the chosen
// peak, whatever its number there, and says why it draws no line; points
// are marked used only where there is one.
TEST(MethodsPanel, HeatingRatesMatchByTemperatureAndSayWhyNot)
{
    const double s = 1e12;
    const auto maxima = [&](double B, std::vector<double> energies) {
        TRecordMaxima r{B, {}};
        for (double E : energies)
            r.Tm.push_back(FirstOrderTm(E, s, B));
        return r;
    };
    struct TCase {
        const char* name;
        std::vector<TRecordMaxima> records;
        TRateRefusal refusal;
        std::size_t points;
    };
    const TCase cases[] = {
        {"a record with one more peak below",
         {maxima(0.5, {0.8, 1.0}), maxima(2, {0.6, 0.8, 1.0}), maxima(5, {0.8, 1.0})},
         TRateRefusal::None,
         3},
        {"every record at one rate", {maxima(5, {1.0}), maxima(5, {0.8, 1.0})}, TRateRefusal::OneRate, 2},
        {"one record holds the peak", {maxima(1, {1.0}), maxima(2, {0.8})}, TRateRefusal::TooFewRecords, 1},
        {"no records", {}, TRateRefusal::NoRecords, 0},
    };
    const double chosen = FirstOrderTm(1.0, s, 1);
    for (const TCase& c : cases) {
        const TRateChecks rates = CheckHeatingRates(c.records, chosen);
        EXPECT_EQ(rates.refusal, c.refusal) << c.name;
        EXPECT_EQ(rates.line.has_value(), c.refusal == TRateRefusal::None) << c.name;
        ASSERT_EQ(rates.points.size(), c.points) << c.name;
        for (const TRisePoint& p : rates.points)
            EXPECT_EQ(p.used, rates.line.has_value()) << c.name;
        if (rates.line) {
            EXPECT_NEAR(rates.line->Et, 1.0, 1e-6) << c.name;
        }
    }
    EXPECT_EQ(CheckHeatingRates(cases[1].records, chosen).rate, 5);

    TMethodsPanel panel;
    const TSolved solved = OnePeak(chosen, 1.0);
    panel.Show(solved.curve, solved.result);
    panel.ShowHeatingRates(cases[1].records);
    EXPECT_TRUE(panel.RateRecords->text().contains(QStringLiteral("5 K/s"))) << panel.RateRecords->text().toStdString();
}

// A Debye depolarisation current (0.9 eV, tau0 1e-11 s, heated at 2 K/min)
// made by integrating dP/dT = -P / (B tau0 exp(E/kT)) in the test, opened
// with the heating rate typed into the window: the Bucci-Fieschi row reads
// E within 1 % and tau0 within 10 % (the rate not passed on would put it 30
// times off, E unchanged), on the peak's own readings and on the whole
// curve less the background alike; only the peak's is checked against the
// fit's energy.
TEST_F(AnalyzerTest, BucciFieschiRowReadsADebyeCurrent)
{
    const long double E = 0.9L, tau0 = 1e-11L, B = 1.0L / 30;
    const TReference current = Depolarisation(E, tau0, B, 1);
    QString text = "T,I\n";
    for (std::size_t i = 0; i < current.T.size(); ++i)
        text += QString::number(current.T[i], 'g', 17) + ',' + QString::number(1e3 * current.I[i], 'g', 17) + '\n';
    const QString path = folder.filePath("tsdc.csv");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    file.close();
    window->Controls().HeatingRate->setText(QString::number(static_cast<double>(B), 'g', 17));
    emit window->Controls().HeatingRate->editingFinished();
    window->OpenFile(path);
    ASSERT_TRUE(WaitForFit(*window));
    ASSERT_TRUE(window->Result());

    TMethodsPanel& panel = *window->Controls().Methods;
    for (const int source : {0, 1}) {
        SCOPED_TRACE(source == 0 ? "the peak's own readings" : "the whole curve less the background");
        panel.BucciSource->setCurrentIndex(source);
        ASSERT_TRUE(panel.Bucci());
        const TBucciFieschi& bf = *panel.Bucci();
        ASSERT_TRUE(bf.refused.empty()) << bf.refused;
        EXPECT_NEAR(bf.Et, 0.9, 0.009);
        EXPECT_NEAR(std::log(bf.tau0), std::log(1e-11), 0.1);
        EXPECT_TRUE(panel.BucciEnergy->text().startsWith(QString::number(bf.Et, 'f', 3)))
            << panel.BucciEnergy->text().toStdString();
        EXPECT_TRUE(panel.BucciNote->text().startsWith(QStringLiteral("τ0 ") + QString::number(bf.tau0, 'g', 3)))
            << panel.BucciNote->text().toStdString();
        EXPECT_EQ(panel.BucciAgreement->text().isEmpty(), source == 1) << panel.BucciAgreement->text().toStdString();
        EXPECT_FALSE(Flagged(panel.BucciAgreement));
    }
}

// The row's range as typed, and a current that ends too soon: each use of
// the method it refuses shows "—" and why in the window's words; a range
// that suits limits the readings used to it.
TEST(MethodsPanel, BucciFieschiRowTakesARangeOrSaysWhyNot)
{
    struct TCase {
        const char* what;
        const char* range;
        double lastT;      // the curve read up to here (K)
        const char* words; // the note holds these; none: a line
        double from, to;   // the readings used lie within
    };
    const TCase cases[] = {
        {"no range: above half the maximum", "", 450, nullptr, 330, 370},
        {"a range with a decimal comma and a colon", "320,5 : 345", 450, nullptr, 320.5, 345},
        {"a range with a dash", "330–360", 450, nullptr, 330, 360},
        {"a range that falls", "360-330", 450, "T1 < T2", NAN, NAN},
        {"a range beside the readings", "500-600", 450, "外", NAN, NAN},
        {"a range of two readings", "330-331", 450, "3 点未満", NAN, NAN},
        {"a range that is no range", "330 to 360", 450, "範囲が読めません", NAN, NAN},
        {"a current read only to just past its maximum", "", 352, "半分まで下がらず", NAN, NAN},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TSolved solved = OnePeak(350, 1.0);
        const auto kept = static_cast<std::size_t>(c.lastT - solved.curve.T.front()) + 1;
        for (std::vector<double>* v :
             {&solved.curve.T, &solved.curve.I, &solved.result.fit.fit, &solved.result.noise.sigma})
            v->resize(kept);
        TMethodsPanel panel;
        panel.Show(solved.curve, solved.result);
        panel.BucciRange->setText(QString::fromUtf8(c.range));
        emit panel.BucciRange->editingFinished();
        const QString note = panel.BucciNote->text();
        if (c.words != nullptr) {
            EXPECT_EQ(panel.BucciEnergy->text(), QStringLiteral("—"));
            EXPECT_TRUE(note.contains(QString::fromUtf8(c.words))) << note.toStdString();
            EXPECT_TRUE(!panel.Bucci() || !panel.Bucci()->refused.empty());
            continue;
        }
        ASSERT_TRUE(panel.Bucci());
        const TBucciFieschi& bf = *panel.Bucci();
        ASSERT_TRUE(bf.refused.empty()) << bf.refused;
        EXPECT_GE(bf.Tfrom, c.from);
        EXPECT_LE(bf.Tto, c.to);
        EXPECT_GE(bf.points, 3U);
        EXPECT_TRUE(note.contains(QStringLiteral("%1 点").arg(bf.points))) << note.toStdString();
    }
}
