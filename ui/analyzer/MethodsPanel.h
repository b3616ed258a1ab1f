// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>
#include <optional>

#include "fit/Deconvolution.h"
#include "fit/MeasuredCurve.h"
#include "fit/GlobalFit.h"
#include "fit/MethodChecks.h"
#include "plot/RisePicture.h"

class QComboBox;
class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QTabWidget;

namespace tsc {

// The Arrhenius plot of the initial rise, drawn by DrawRisePicture.
class TRiseChart : public QWidget {
    Q_OBJECT

public:
    explicit TRiseChart(QWidget* parent = nullptr);
    void Show(const TRisePlot& data, const QString& empty);
    void Draw(QPainter& painter, const QRectF& area) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TRisePlot data_;
    QString empty_;
};

// The analyzer's methods panel: one fitted component's energy beside the
// energies of the methods that need no kinetic model (the initial rise with
// its cut, the peak shape's three), each that disagrees with the fit's
// marked in words and in red, and the initial rise's Arrhenius plot; with
// the file's records fitted together, the heating-rate method's line too; for
// a depolarisation current, Bucci and Fieschi's relaxation times at the
// window's heating rate.  The methods take a few milliseconds, so they run
// here, after each fit and on each choice of peak, cut or range.
class TMethodsPanel : public QWidget {
    Q_OBJECT

public:
    explicit TMethodsPanel(QWidget* parent = nullptr);

    // The solution on screen (none: the panel says so); the chosen peak
    // stays where the solution still has it, else the first.
    void Show(const TMeasuredCurve& curve, const std::optional<TDeconvolution>& result);
    // Peak `peak` (0-based, as the table's rows) checked; ignored outside.
    void SelectPeak(int peak);
    int Peak() const; // -1 without a solution
    // The file's glow curves fitted together (their heating rates and
    // maxima), for the heating-rate method, and the global fit of them all
    // with shared energies and frequency factors (empty where there was
    // none); no records: both wait for them.
    void ShowHeatingRates(const std::vector<TRecordMaxima>& records,
                          const std::optional<TGlobalResult>& global = std::nullopt);
    const std::optional<TMethodChecks>& Checks() const { return checks_; }
    // The heating rate (K/s) of the curve on screen: Bucci and Fieschi's
    // tau = area / (B I) needs it.
    void SetHeatingRate(double rate);
    // Bucci and Fieschi's answer on screen (refused, with the reason, where
    // there is none; empty without a solution).
    const std::optional<TBucciFieschi>& Bucci() const { return bucci_; }

    // The controls, for the window and for tests.
    QComboBox* PeakChoice;
    QDoubleSpinBox* Cut; // the initial rise's cut, a fraction of the maximum
    QLabel* FitEnergy;
    QLabel* RiseEnergy;
    QLabel* RiseAgreement;
    QLabel* RiseReadings;
    QLabel* ShapeEnergy[3]; // tau, delta, omega
    QLabel* ShapeAgreement[3];
    QLabel* ShapeOrder; // mu_g and the order it implies
    QLabel* RateEnergy;
    QLabel* RateAgreement;
    QLabel* RateRecords; // how many records, at which rates, or why none
    QLabel* GlobalEnergy;
    QLabel* GlobalAgreement;
    QLabel* GlobalNote; // its curves, frequency factor and FOM, or why none
    QLabel* BucciEnergy;
    QLabel* BucciAgreement;
    QLabel* BucciNote;      // tau0, the readings used, or why there is no line
    QComboBox* BucciSource; // the chosen peak's own readings, or the whole curve less the background
    QLineEdit* BucciRange;  // "T1-T2" (K); empty: where the current exceeds half its maximum
    QTabWidget* Plots;      // the initial rise's and the heating rates'
    TRiseChart* RiseChart;
    TRiseChart* RateChart;

signals:
    // The user chose another peak in the panel.
    void PeakChosen(int peak);

private:
    void Update();
    void ShowNothing(const QString& why);
    void ShowRise();
    void ShowShape();
    void ShowRates(std::size_t peak);
    void ShowGlobal(std::size_t peak);
    void AddBucciRows(QGridLayout& grid, int& row);
    void ShowBucci(std::size_t peak);
    // An energy's agreement with the fit's, in words, red where it fails.
    void ShowAgreement(QLabel* energy, QLabel* agreement, double Et, double EtError);

    TMeasuredCurve curve_;
    std::optional<TDeconvolution> result_;
    std::optional<TMethodChecks> checks_;
    std::vector<TRecordMaxima> records_;
    std::optional<TGlobalResult> global_;
    double rate_ = 1; // K/s
    std::optional<TBucciFieschi> bucci_;
};

} // namespace tsc
