// SPDX-License-Identifier: MIT
#pragma once

#include <QFutureWatcher>
#include <QMainWindow>
#include <functional>
#include <memory>
#include <optional>

#include "fit/CurveFile.h"
#include "fit/Deconvolution.h"
#include "fit/GlobalFit.h"
#include "ui/analyzer/HandCorrection.h"
#include "fit/MeasuredCurve.h"
#include "fit/MethodChecks.h"
#include "fit/RecordFits.h"
#include "fit/RecordTable.h"
#include "ui/analyzer/RecordsModel.h"
#include "ui/analyzer/SolutionHistory.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTableView;
class QTableWidget;
class QToolButton;
namespace Ui {
class TAnalyzerWindow;
}

namespace tsc {

class TFitChart;
class TJobLink;
class TMethodsPanel;
class TTstopPanel;

// What one fit in the background gives: the result, or why there is none.

struct TAnalysis {
    std::optional<TDeconvolution> result;
    QString failure;
    bool cancelled = false;
};

// What reading a file in the background gives: its text and its records
// (a text file's one curve, or a reader file's every record), or why not
// (the system's reason, or the reader's with its line).
struct TReading {
    QByteArray text; // a text file as read (a reader file's records are in `file`)
    TCurveFile file;
    bool opened = false; // the file could be opened and read through
    QString failure;     // empty when the curve was read
    int line = 0;        // where the reader stopped, 0 for the file as a whole
};

// The fits the window runs off its thread: the search, and the refit of a
// solution corrected by hand.  Tests give stand-ins (one that runs until it
// is cancelled, say).
struct TFitters {
    TDeconvolve deconvolve = Deconvolve;
    std::function<TDeconvolution(const TMeasuredCurve&, const TFitStart&)> refit =
        [](const TMeasuredCurve& curve, const TFitStart& start) { return Refit(curve, start); };
};

// tsc-analyzer's window: a measured glow curve, fitted as soon as it is
// opened and whenever a setting changes (off the interface thread; the last
// result stays on screen meanwhile), its components drawn and tabulated, and
// every result saved.  The solution is corrected by hand (a click adds a
// peak, a component's menu removes it or holds its values), each correction
// refitted off the interface thread and undone without a refit.  Files are
// read off the interface thread too.  Cancel (Esc) stops a read or a fit and
// leaves what was on screen; closing the window stops them without waiting.
class TAnalyzerWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit TAnalyzerWindow(QWidget* parent = nullptr, TFitters fitters = {});
    ~TAnalyzerWindow() override;

    // Starts reading the file off the interface thread ("reading…" in the
    // status bar).  An unusable one is then reported in a message box (its
    // line named) and changes nothing; a usable one is shown and fitted.
    void OpenFile(const QString& path);

    // A BIN/BINX or XSYG file's record `number` as the curve, with its own
    // heating rate where it has one, and fitted.  False (and nothing
    // changes) for a record that is no glow curve or is missing.
    bool ChooseRecord(int number);
    // Record `number` (a glow curve) as the measured background subtracted
    // from the record fitted, and from every record fitted together; the
    // same record again, or one that is no glow curve, takes it back.  The
    // record on screen is refitted.
    void UseAsBackground(int number);
    int BackgroundRecord() const { return background_; }
    // Every glow curve of the file fitted off the interface thread with
    // the settings of now, one after another, into the records' table.
    void FitAllRecords();
    // The records' table as CSV, the command line's --table columns; an
    // empty text or why it failed.
    QString ExportRecordFits(const QString& path) const;

    // A file is being read, or a fit is running or waiting.
    bool Busy() const;
    // Stops the read or the fit under way; what was on screen stays, the
    // settings it was fitted with among it.
    void Cancel();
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

    // The window's controls, for tests: what a user sets, clicks and reads.
    struct TControls {
        TFitChart* Chart = nullptr;
        QComboBox* Peaks = nullptr;
        QComboBox* Kinetics = nullptr;
        QComboBox* Background = nullptr;
        QLineEdit* HeatingRate = nullptr;
        QComboBox* TemperatureUnit = nullptr;
        QTableWidget* Table = nullptr;
        QLabel* Quality = nullptr;
        QToolButton* CancelButton = nullptr; // in the status bar while busy
        QTableView* Records = nullptr;       // the file's records; hidden for a text file
        QTableWidget* RecordFits = nullptr;  // every glow curve fitted
        TMethodsPanel* Methods = nullptr;    // the chosen peak's energy by other methods, beside the table
        TTstopPanel* Tstop = nullptr;        // the file's records as a Tm-Tstop series; its tab hidden until then
    };
    const TControls& Controls() const { return controls_; }

signals:
    // A fit has finished and is on screen (or failed and was reported).
    void FitFinished();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    TControls controls_; // the form's, and those added to it

    // The settings as the controls show them.
    struct TSettings {
        int peaks = 0;                           // 0: as many as the curve holds
        const TKineticModel* kinetics = nullptr; // null: auto, every model searched
        TBackgroundChoice background = TBackgroundChoice::Auto;
        bool celsius = false; // a text file's temperatures in degrees Celsius
    };
    TSettings Settings() const;
    void ShowSettings(const TSettings& settings); // without refitting

    void SetUpTables();
    void ConnectControls();
    void ReadDone(const std::shared_ptr<TJobLink>& job, const QString& path, TReading& reading);
    void ReadAgainInUnit();
    void ShowRecords();
    void ShowRecordMenu(const QPoint& at);
    void ChooseLanguageActions();
    void RecordFitsDone();
    void ExportRecordFitsWithDialog();
    void TmTstopWithDialog();
    void ShowTstopTab(bool shown);
    void Refit();
    void StartFit();
    void StartCorrection(const TFitStart& start);
    void ShowProgress(const std::shared_ptr<TJobLink>& job);
    bool FitStoppable() const; // a fit runs that the user has not stopped
    void StopWork();
    void ShowBusy();
    void WidenRecordList();
    void ShowRecordFits();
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
    // A heating rate within kHeatingRateRange in the locale's or C notation, or nothing.
    static std::optional<double> ReadRate(const QString& text);

    std::unique_ptr<Ui::TAnalyzerWindow> ui_;
    TFitters fitters_;
    QString path_;
    QByteArray text_;      // the file as read, to read again in other units
    TMeasuredCurve curve_; // the curve of the solution on screen
    std::optional<TDeconvolution> result_;
    TSettings fitted_;         // the settings of the solution on screen
    TMeasuredCurve next_;      // the file read in the unit chosen now: what a fit fits
    bool nextCelsius_ = false; // the unit it was read in
    // The curve and the settings of the running fit, theirs when it ends.
    TMeasuredCurve fittingCurve_;
    TSettings fittingSettings_;
    QFutureWatcher<TAnalysis> watcher_;
    std::shared_ptr<TJobLink> fitJob_;  // the running fit's, until its outcome is shown
    std::shared_ptr<TJobLink> readJob_; // the file being read's
    TCurveFile file_;                   // the records of the file on screen
    QLabel* damaged_;                   // in the status bar: the file's damaged records
    TRecordsModel* records_ = nullptr;  // the rows of controls_.Records
    QFutureWatcher<TRecordFitsOutcome> allWatcher_;
    std::shared_ptr<TJobLink> allJob_; // fitting every glow curve
    std::vector<TTableRow> recordRows_;
    int record_ = 0;            // the record on screen; 0 for a text file
    int background_ = 0;        // the record subtracted as background; 0: none
    QString backgroundSaid_;    // what the subtraction did, said after the fit
    bool waiting_ = false;      // settings changed while a fit ran
    bool correcting_ = false;   // the running fit is a correction by hand
    TFitStart correctionStart_; // ... and where it started
    TSolutionHistory history_;
    QMenu* peakMenu_;
    int menuPeak_ = -1; // the peak the open menu acts on
    double rate_ = 1;   // the heating rate in use (K/s), as the form first shows it

    QWidget* tstopPage_ = nullptr; // the Tm-Tstop tab
    QString tstopText_;            // the preheats last typed for this file
};

} // namespace tsc
