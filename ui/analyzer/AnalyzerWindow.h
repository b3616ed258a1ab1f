// SPDX-License-Identifier: MIT
#pragma once

#include <QFutureWatcher>
#include <QMainWindow>
#include <memory>
#include <optional>

#include "Deconvolution.h"
#include "HandCorrection.h"
#include "MeasuredCurve.h"
#include "SolutionHistory.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTableWidget;
class TFitChart;

namespace Ui {
class TAnalyzerWindow;
}

// What one fit in the background gives: the result, or why there is none.
struct TAnalysis {
    std::optional<TDeconvolution> result;
    QString failure;
};

// tsc-analyzer's window: a measured glow curve, fitted as soon as it is
// opened and whenever a setting changes (off the interface thread; the last
// result stays on screen meanwhile), its components drawn and tabulated, and
// every result saved.  The solution is corrected by hand (a click adds a
// peak, a component's menu removes it or holds its values), each correction
// refitted off the interface thread and undone without a refit.
class TAnalyzerWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit TAnalyzerWindow(QWidget* parent = nullptr);
    ~TAnalyzerWindow() override;

    // Reads the file; an unusable one is reported in a message box (its line
    // named) and changes nothing.  A usable one is shown and fitted.
    bool OpenFile(const QString& path);

    // A fit is running or waiting.
    bool Busy() const;
    const std::optional<TDeconvolution>& Result() const { return result_; }
    const TMeasuredCurve& Curve() const { return curve_; }

    // Exports; each returns an empty text or why it failed.
    QString SaveComponents(const QString& path) const;
    QString SavePicture(const QString& path) const; // PNG, or SVG for .svg
    QString SaveReport(const QString& path) const;
    // The table as tab-separated text, with its header.
    QString TableText() const;

    // Corrections by hand, each refitted at once from the solution on screen
    // (ignored while a fit runs, or without a solution).  What a click on
    // the chart does: a peak added at Tm (K).
    void AddPeakAt(double Tm);
    // What a component's menu does to peak `peak` (numbered as in the table).
    enum class TPeakEdit { Remove, HoldTm, HoldEt, HoldB };
    void EditPeak(int peak, TPeakEdit edit);

    // The controls, for the bindings and for tests.
    TFitChart* Chart;
    QComboBox* Peaks;
    QComboBox* Kinetics;
    QComboBox* Background;
    QLineEdit* HeatingRate;
    QComboBox* TemperatureUnit;
    QTableWidget* Table;
    QLabel* Quality;

signals:
    // A fit has finished and is on screen (or failed and was reported).
    void FitFinished();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Refit();
    void StartFit();
    void StartCorrection(const TFitStart& start);
    void ShowPeakMenu(int peak, const QPoint& globalPosition, QAction* last);
    void StepHistory(bool back);
    void UpdateEditActions();
    void FitDone();
    void ShowResult();
    void OpenWithDialog();
    // What a save writes; the order is that of the names and filters offered.
    enum class TSaved { Components, Picture, Report };
    void SaveWithDialog(TSaved what);
    void CopyTable();
    void UpdateRecentFiles(const QString& added);
    TDeconvolutionOptions FitOptions() const;
    // A heating rate above 0 K/s in the locale's or C notation, or nothing.
    static std::optional<double> ReadRate(const QString& text);

    std::unique_ptr<Ui::TAnalyzerWindow> ui_;
    QString path_;
    QByteArray text_; // the file as read, to read again in other units
    TMeasuredCurve curve_;
    std::optional<TDeconvolution> result_;
    QFutureWatcher<TAnalysis> watcher_;
    bool waiting_ = false;    // settings changed while a fit ran
    bool correcting_ = false; // the running fit is a correction by hand
    TSolutionHistory history_;
    QMenu* peakMenu_;
    int menuPeak_ = -1; // the peak the open menu acts on
    double rate_ = 1;   // the heating rate in use (K/s), as the form first shows it
};
