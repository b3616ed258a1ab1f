// SPDX-License-Identifier: MIT
#include "ui/analyzer/AnalyzerWindow.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QColor>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalBlocker>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QtConcurrent/QtConcurrent>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <iterator>
#include <map>
#include <thread>
#include <utility>

#include "ui/analyzer/FitChart.h"
#include "ui/analyzer/FitSentences.h"
#include "ui/analyzer/Language.h"
#include "fit/DepthDistributions.h"
#include "fit/FitReport.h"
#include "fit/KineticModel.h"
#include "fit/Settings.h"
#include "ui/analyzer/JobLink.h"
#include "ui/analyzer/MethodsPanel.h"
#include "ui/analyzer/TstopDialog.h"
#include "ui/analyzer/TstopPanel.h"
#include "commands/NumberText.h"
#include "commands/OutputFile.h"
#include "plot/PictureFile.h"
#include "model/TrapLevels.h"
#include "fit/TmTstop.h"
#include "TscVersion.h"
#include "ui_AnalyzerWindow.h"

namespace tsc {

namespace {

constexpr int kRecentFiles = 8;

QString Number(double value, int digits = 6)
{
    return std::isfinite(value) ? QString::number(value, 'g', digits) : QStringLiteral("—");
}

// The values of a peak held fixed, as the report names them ("Tm,Et").
QString HeldNames(const TFitPeak& p, const TKineticModel& kinetics)
{
    QStringList names;
    if (p.holdTm)
        names << QStringLiteral("Tm");
    if (p.holdEt)
        names << QStringLiteral("Et");
    if (const TShapeParameter* shape = kinetics.Shape(); p.holdB && shape != nullptr)
        names << QString::fromUtf8(shape->name.data(), static_cast<qsizetype>(shape->name.size()));
    return names.join(',');
}

// The kinetics combo box's rows: every kinetic model, then auto (null:
// every model searched, the fewer components kept where several describe
// the curve).
std::vector<const TKineticModel*> KineticsRows()
{
    std::vector<const TKineticModel*> rows = KineticModels();
    rows.push_back(nullptr);
    return rows;
}

// A model as the window names it; one it has no words for by its own.
QString KineticsCaption(const TKineticModel& model)
{
    if (&model == &FirstOrder())
        return TAnalyzerWindow::tr("1 次");
    if (&model == &GeneralOrder())
        return TAnalyzerWindow::tr("一般次数");
    if (&model == &OneTrapOneCentre())
        return TAnalyzerWindow::tr("1 トラップ 1 再結合中心");
    if (&model == &MixedOrder())
        return TAnalyzerWindow::tr("混合次数");
    if (&model == &GaussianDepths())
        return TAnalyzerWindow::tr("トラップ深さのガウス分布");
    if (&model == &ExponentialDepths())
        return TAnalyzerWindow::tr("トラップ深さの指数分布");
    return QString::fromUtf8(model.Words().data(), static_cast<qsizetype>(model.Words().size()));
}

// The background combo box's rows, in order: none, auto, exponential.
// The settings' combo boxes row by row, as the form lists them; the
// temperature unit's rows are kelvin, then degrees Celsius.
const TBackgroundChoice kBackgroundRows[] = {TBackgroundChoice::None, TBackgroundChoice::Auto,
                                             TBackgroundChoice::Exponential};
constexpr int kCelsiusRow = 1;

template <class T, std::size_t N> int RowOf(const T (&rows)[N], T value)
{
    return static_cast<int>(std::find(std::begin(rows), std::end(rows), value) - std::begin(rows));
}

// What a combo box's row stands for; the first row for an unexpected one.
template <class T, std::size_t N> T MeaningOf(const T (&rows)[N], int row)
{
    return row >= 0 && row < static_cast<int>(N) ? rows[row] : rows[0];
}

QString BackgroundName(TBackgroundChoice background)
{
    switch (background) {
    case TBackgroundChoice::None:
        return QStringLiteral("none");
    case TBackgroundChoice::Auto:
        return QStringLiteral("auto");
    case TBackgroundChoice::Exponential:
        break;
    }
    return QStringLiteral("exponential");
}

QString WriteWhole(const QString& path, const QByteArray& bytes)
{
    return QString::fromStdString(
        WriteFileWhole(QFile::encodeName(path).toStdString(),
                       std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
}

// Reads and parses a curve file (text, BIN/BINX or XSYG); runs on a thread
// of its own, so it touches nothing of the window (the path comes in the
// system's encoding).
TReading ReadInBackground(const std::string& path, bool celsius, const std::atomic<bool>* cancel)
{
    TReading reading;
    try {
        // Only a regular file or a pipe, and no more of it than the reading
        // limit: a device or endless input is refused, not read forever.
        std::string why;
        std::FILE* file = OpenCurveFile(path, why);
        if (file == nullptr) {
            reading.failure = QString::fromLocal8Bit(why.c_str());
            return reading;
        }
        std::string text;
        try {
            text = ReadAllBytes(file, kDefaultMaxBytes);
        } catch (const ECurveError&) {
            CloseCurveFile(file);
            throw;
        }
        CloseCurveFile(file);
        reading.opened = true;
        TReadOptions options;
        options.celsius = celsius;
        options.cancel = cancel;
        reading.file = ReadCurveFile(path, text, options);
        // Kept to read again in other units; a reader file is read once.
        if (reading.file.format == TCurveFormat::Text)
            reading.text = QByteArray::fromStdString(text);
    } catch (const ECurveError& e) {
        reading.failure = QString::fromUtf8(e.what());
        reading.line = e.Line();
    } catch (const std::exception& e) { // memory for a file too large, say
        reading.failure = QString::fromUtf8(e.what());
    }
    return reading;
}

// A file's records freed on a thread of their own: millions of them take a
// second to free, which neither closing the window nor opening the next
// file should wait for.  A thread cut short by the program's end frees
// nothing the system would not reclaim.
void FreeAside(TCurveFile&& file)
{
    if (file.records.size() < 10000)
        return;
    std::thread([records = std::move(file.records)] {}).detach();
}

// The glow curves of a file alone (its background among them), for a job
// that fits them: the other records may be millions.
TCurveFile GlowOnly(const TCurveFile& file)
{
    TCurveFile glow;
    glow.format = file.format;
    for (const TCurveRecord& r : file.records)
        if (r.glowCurve)
            glow.records.push_back(r);
    return glow;
}

// Runs a fit, turning every way it can end into an outcome to show.
TAnalysis Outcome(const std::function<TDeconvolution()>& fit)
{
    TAnalysis analysis;
    try {
        analysis.result = fit();
    } catch (const EFitCancelled&) {
        analysis.cancelled = true;
    } catch (const std::exception& e) { // ECurveError, or memory for a curve too large
        analysis.failure = QString::fromUtf8(e.what());
    }
    return analysis;
}

} // namespace

TAnalyzerWindow::TAnalyzerWindow(QWidget* parent, TFitters fitters)
    : QMainWindow(parent), ui_(std::make_unique<Ui::TAnalyzerWindow>()), fitters_(std::move(fitters))
{
    ui_->setupUi(this);
    // Latin letters and digits in the chart's font, whose point and comma
    // differ plainly (a Japanese Gothic draws "0.46" much as "0,46"), the
    // Japanese words in the system's font.
    QFont numbers = font();
    numbers.setFamilies({QStringLiteral("DejaVu Sans"), numbers.family()});
    setFont(numbers);
    controls_.Chart = ui_->Chart;
    controls_.Peaks = ui_->Peaks;
    controls_.Kinetics = ui_->Kinetics;
    controls_.Background = ui_->Background;
    controls_.HeatingRate = ui_->HeatingRate;
    controls_.TemperatureUnit = ui_->TemperatureUnit;
    controls_.Table = ui_->Table;
    controls_.Quality = ui_->Quality;
    // The fit's quality and notes scroll within about six lines: however long
    // a note, it neither sets the window's size nor is cut off.
    ui_->QualityArea->setMaximumHeight(6 * fontMetrics().lineSpacing() + 4);
    ui_->QualityArea->setMinimumHeight(2 * fontMetrics().lineSpacing() + 4);
    controls_.Records = ui_->Records;
    controls_.RecordFits = ui_->RecordFits;

    controls_.Peaks->setToolTip(tr("成分の数: 自動は誤差モデルで決める (1〜13 はその数に固定)"));
    controls_.Kinetics->setToolTip(tr("反応の模型: 1 次、一般次数、1 トラップ 1 再結合中心、混合次数、または自動 (1 "
                                      "次と一般次数を探し、少ない成分で曲線を表せる方)"));
    controls_.Background->setToolTip(
        tr("ピークの下のバックグラウンド: なし、自動 (必要なときだけ)、指数関数 (暗計数と黒体放射)"));
    controls_.HeatingRate->setToolTip(tr("昇温速度 (K/s): Vt と電荷の計算に使う"));
    controls_.TemperatureUnit->setToolTip(tr("テキストファイルの温度の単位"));
    for (const TKineticModel* model : KineticsRows())
        controls_.Kinetics->addItem(model != nullptr ? KineticsCaption(*model) : tr("自動"));
    controls_.Kinetics->setCurrentIndex(controls_.Kinetics->count() - 1); // auto, as tsc-fit
    controls_.Peaks->addItem(tr("自動"));
    for (int k = 1; k <= kMaxPeaks; ++k)
        controls_.Peaks->addItem(QString::number(k));
    controls_.Background->setCurrentIndex(RowOf(kBackgroundRows, TBackgroundChoice::Auto));
    // The record list (hidden for a text file) narrow, the table whole
    // beside a wide chart.
    // A wider window widens the chart alone.
    ui_->Splitter->setStretchFactor(0, 0);
    ui_->Splitter->setStretchFactor(1, 1);
    ui_->Splitter->setStretchFactor(2, 0);
    ui_->Splitter->setSizes({220, 660, 500});
    SetUpTables();
    peakMenu_ = new QMenu(this);
    controls_.CancelButton = new QToolButton(this);
    controls_.CancelButton->setDefaultAction(ui_->CancelAction);
    statusBar()->addPermanentWidget(controls_.CancelButton);
    damaged_ = new QLabel(this);
    statusBar()->addPermanentWidget(damaged_);

    ConnectControls();

    QSettings settings;
    if (!restoreGeometry(settings.value("geometry").toByteArray()))
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            // The first start on a large screen: most of it, for the chart;
            // on a laptop the form's own size (which fits 1280 x 720).
            const QSize most = screen->availableGeometry().size() * 0.85;
            resize(size().expandedTo(most));
        }
    // The user's division between the list, the chart and the panel.
    ui_->Splitter->restoreState(settings.value("splitter").toByteArray());
    ui_->LogSignalAction->setChecked(settings.value("logSignal", false).toBool());
    ui_->CelsiusAxisAction->setChecked(settings.value("celsiusAxis", false).toBool());
    controls_.Chart->SetLogSignal(ui_->LogSignalAction->isChecked());
    controls_.Chart->SetCelsius(ui_->CelsiusAxisAction->isChecked());
    UpdateRecentFiles({});
    fitted_ = Settings();
    ShowResult();
    ShowBusy();
}

// The peaks' table's column of the model's shape parameter.
constexpr int kShapeColumn = 5;

// The peaks' table (and the methods panel beside it), the records' list
// and the table of every record fitted.
void TAnalyzerWindow::SetUpTables()
{
    controls_.Table->setColumnCount(7);
    controls_.Table->setHorizontalHeaderLabels(
        {"Tm (K)", "Im", "Et (eV)", tr("± Et (eV)"), "Vt (Hz)", "b", tr("電荷 (I·s)")});
    controls_.Table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    const QString peakColumns[] = {tr("極大の温度"),
                                   tr("極大の強度 (曲線の単位)"),
                                   tr("活性化エネルギー"),
                                   tr("Et の標準誤差 (誤差モデルのもとで)"),
                                   tr("頻度因子 (昇温速度から)"),
                                   tr("反応次数 (1: 1 次、2: 2 次)"),
                                   tr("成分の面積: 曲線の単位 × 秒")};
    for (int c = 0; c < controls_.Table->columnCount(); ++c)
        controls_.Table->horizontalHeaderItem(c)->setToolTip(peakColumns[c]);
    // A row chosen in the table is the peak the methods panel checks, and
    // the other way round.
    controls_.Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    controls_.Table->setSelectionMode(QAbstractItemView::SingleSelection);
    controls_.Methods = new TMethodsPanel(this);
    // Its rows of methods scroll within the tab: they would otherwise hold
    // the window taller than a laptop's screen.
    auto* methodsArea = new QScrollArea(this);
    methodsArea->setFrameShape(QFrame::NoFrame);
    methodsArea->setWidgetResizable(true);
    methodsArea->setWidget(controls_.Methods);
    ui_->Tabs->insertTab(1, methodsArea, tr("手法"));
    // The Tm-Tstop series of a reader file's records, in a tab shown once
    // there is one.
    controls_.Tstop = new TTstopPanel(this);
    auto* tstopArea = new QScrollArea(this);
    tstopArea->setFrameShape(QFrame::NoFrame);
    tstopArea->setWidgetResizable(true);
    tstopArea->setWidget(controls_.Tstop);
    tstopPage_ = tstopArea;
    ui_->Tabs->addTab(tstopArea, QStringLiteral("Tm–Tstop"));
    ShowTstopTab(false);
    records_ = new TRecordsModel(this);
    controls_.Records->setModel(records_);
    controls_.Records->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    controls_.Records->verticalHeader()->hide();
    controls_.Records->hide();
    controls_.RecordFits->setColumnCount(static_cast<int>(RecordTableHeader().size()));
    // The export's columns in the window's words, with their units.
    const std::map<std::string, QString> captions = {{"file", tr("ファイル", "column")},
                                                     {"record", tr("レコード", "column")},
                                                     {"position", tr("位置", "column")},
                                                     {"run", tr("ラン", "column")},
                                                     {"heating_rate", tr("昇温速度 (K/s)", "column")},
                                                     {"peaks", tr("ピーク数", "column")},
                                                     {"FOM", tr("FOM (%)", "column")},
                                                     {"status", tr("状態", "column")},
                                                     {"peak", tr("ピーク", "column")},
                                                     {"Tm", tr("Tm (K)", "column")},
                                                     {"Tm_stderr", tr("± Tm (K)", "column")},
                                                     {"Im", tr("Im", "column")},
                                                     {"Et", tr("Et (eV)", "column")},
                                                     {"Et_stderr", tr("± Et (eV)", "column")},
                                                     {"Vt", tr("Vt (Hz)", "column")},
                                                     {"b", tr("b", "column")},
                                                     {"charge", tr("電荷 (I·s)", "column")},
                                                     {"level", tr("準位", "column")}};
    QStringList columns;
    for (const std::string& name : RecordTableHeader()) {
        const auto caption = captions.find(name);
        columns << (caption == captions.end() ? QString::fromStdString(name) : caption->second);
    }
    controls_.RecordFits->setHorizontalHeaderLabels(columns);
    // Each column's tooltip names it as the export (and tsc-fit --table) do.
    for (int c = 0; c < columns.size(); ++c)
        controls_.RecordFits->horizontalHeaderItem(c)->setToolTip(
            tr("書き出す CSV での列名 \"%1\"")
                .arg(QString::fromStdString(RecordTableHeader()[static_cast<std::size_t>(c)])));
    controls_.RecordFits->verticalHeader()->hide();
    // In record order until a column's header is clicked.
    controls_.RecordFits->horizontalHeader()->setSortIndicator(1, Qt::AscendingOrder);
    // A row's record opens with a double click, on the peaks' tab.
    connect(controls_.RecordFits, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        const QTableWidgetItem* record = controls_.RecordFits->item(row, 1);
        if (record != nullptr && ChooseRecord(record->text().toInt()))
            ui_->Tabs->setCurrentWidget(ui_->PeaksPage);
    });
}

void TAnalyzerWindow::ConnectControls()
{
    connect(controls_.Peaks, &QComboBox::currentIndexChanged, this, &TAnalyzerWindow::Refit);
    connect(controls_.Kinetics, &QComboBox::currentIndexChanged, this, &TAnalyzerWindow::Refit);
    connect(controls_.Background, &QComboBox::currentIndexChanged, this, &TAnalyzerWindow::Refit);
    connect(controls_.HeatingRate, &QLineEdit::editingFinished, this, [this] {
        const std::optional<double> rate = ReadRate(controls_.HeatingRate->text());
        if (!rate) {
            const QString refused = controls_.HeatingRate->text();
            controls_.HeatingRate->setText(QLocale().toString(rate_)); // the rate in use stays
            QMessageBox::warning(this, windowTitle(),
                                 tr("昇温速度は %1 から %2 K/s の数です: '%3'")
                                     .arg(QLocale().toString(kHeatingRateRange.least),
                                          QLocale().toString(kHeatingRateRange.most), refused));
            return;
        }
        rate_ = *rate;
        if (result_)
            ShowResult(); // Vt and the charge follow the rate; the fit does not
    });
    connect(controls_.TemperatureUnit, &QComboBox::currentIndexChanged, this, &TAnalyzerWindow::ReadAgainInUnit);
    connect(&watcher_, &QFutureWatcher<TAnalysis>::finished, this, &TAnalyzerWindow::FitDone);
    connect(controls_.Chart, &TFitChart::Clicked, this, &TAnalyzerWindow::AddPeakAt);
    connect(controls_.Chart, &TFitChart::ContextMenuRequested, this,
            [this](const QPoint& at, int component) { ShowPeakMenu(component, at, ui_->SavePictureAction); });
    connect(controls_.Table, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        ShowPeakMenu(controls_.Table->rowAt(at.y()), controls_.Table->viewport()->mapToGlobal(at),
                     ui_->CopyTableAction);
    });
    connect(ui_->RemovePeakAction, &QAction::triggered, this, [this] { EditPeak(menuPeak_, TPeakEdit::Remove); });
    connect(ui_->HoldTmAction, &QAction::triggered, this, [this] { EditPeak(menuPeak_, TPeakEdit::HoldTm); });
    connect(ui_->HoldEtAction, &QAction::triggered, this, [this] { EditPeak(menuPeak_, TPeakEdit::HoldEt); });
    connect(ui_->HoldBAction, &QAction::triggered, this, [this] { EditPeak(menuPeak_, TPeakEdit::HoldB); });
    connect(ui_->UndoAction, &QAction::triggered, this, [this] { StepHistory(true); });
    connect(ui_->RedoAction, &QAction::triggered, this, [this] { StepHistory(false); });
    connect(ui_->OpenAction, &QAction::triggered, this, &TAnalyzerWindow::OpenWithDialog);
    connect(ui_->SaveComponentsAction, &QAction::triggered, this, [this] { SaveWithDialog(TSaved::Components); });
    connect(ui_->SavePictureAction, &QAction::triggered, this, [this] { SaveWithDialog(TSaved::Picture); });
    connect(ui_->SaveReportAction, &QAction::triggered, this, [this] { SaveWithDialog(TSaved::Report); });
    connect(ui_->CopyTableAction, &QAction::triggered, this, &TAnalyzerWindow::CopyTable);
    connect(ui_->QuitAction, &QAction::triggered, this, &QWidget::close);
    connect(ui_->CancelAction, &QAction::triggered, this, &TAnalyzerWindow::Cancel);
    connect(ui_->LogSignalAction, &QAction::toggled, this, [this](bool on) {
        controls_.Chart->SetLogSignal(on);
        QSettings().setValue("logSignal", on);
    });
    connect(ui_->CelsiusAxisAction, &QAction::toggled, this, [this](bool on) {
        controls_.Chart->SetCelsius(on);
        QSettings().setValue("celsiusAxis", on);
    });
    connect(ui_->ResetZoomAction, &QAction::triggered, controls_.Chart, &TFitChart::ResetZoom);
    ChooseLanguageActions();
    connect(ui_->AboutAction, &QAction::triggered, this, [this] {
        QMessageBox::about(this, tr("TSC アナライザについて"),
                           tr("<b>TSC アナライザ</b> %1<p>熱刺激電流 (TSC) と熱ルミネッセンス (TL) のグロー曲線を"
                              "トラップ準位に分離する。</p><p>MIT ライセンス</p>")
                               .arg(QApplication::applicationVersion()));
    });
    connect(controls_.Records->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const QModelIndexList chosen = controls_.Records->selectionModel()->selectedRows();
        if (const TCurveRecord* r = chosen.isEmpty() ? nullptr : records_->RecordAt(chosen.front().row()))
            ChooseRecord(r->number);
    });
    connect(controls_.Records, &QWidget::customContextMenuRequested, this, &TAnalyzerWindow::ShowRecordMenu);
    connect(controls_.Table, &QTableWidget::itemSelectionChanged, this, [this] {
        const QList<QTableWidgetItem*> chosen = controls_.Table->selectedItems();
        if (!chosen.isEmpty())
            controls_.Methods->SelectPeak(chosen.front()->row());
    });
    connect(controls_.Methods, &TMethodsPanel::PeakChosen, this, [this](int peak) {
        const QSignalBlocker quiet(controls_.Table);
        controls_.Table->selectRow(peak);
    });
    connect(ui_->FitAllAction, &QAction::triggered, this, &TAnalyzerWindow::FitAllRecords);
    connect(ui_->ExportRecordFitsAction, &QAction::triggered, this, &TAnalyzerWindow::ExportRecordFitsWithDialog);
    connect(ui_->TmTstopAction, &QAction::triggered, this, &TAnalyzerWindow::TmTstopWithDialog);
    connect(&allWatcher_, &QFutureWatcher<TRecordFitsOutcome>::finished, this, &TAnalyzerWindow::RecordFitsDone);
}

// A fit told to stop ends within one solver iteration; a file being read is
// left to its thread (a pipe may never end).
TAnalyzerWindow::~TAnalyzerWindow()
{
    StopWork();
    records_->Show(nullptr);
    FreeAside(std::move(file_));
    watcher_.waitForFinished();
    allWatcher_.waitForFinished();
}

void TAnalyzerWindow::OpenFile(const QString& path)
{
    if (readJob_)
        readJob_->Cancel(); // the newer file wins
    const auto job = std::make_shared<TJobLink>(this);
    readJob_ = job;
    const std::string name = QFile::encodeName(path).toStdString();
    const bool celsius = controls_.TemperatureUnit->currentIndex() == kCelsiusRow;
    // A thread of its own, left to itself when the window closes: the
    // program must not wait at its end for a pipe that never ends.
    std::thread([this, job, path, name, celsius] {
        // Shared, not copied: a reader file may hold millions of records.
        auto reading = std::make_shared<TReading>(ReadInBackground(name, celsius, job->CancelFlag()));
        job->Send([this, job, path, reading] { ReadDone(job, path, *reading); });
    }).detach();
    statusBar()->showMessage(tr("読み込み中… %1").arg(QFileInfo(path).fileName()));
    ShowBusy();
}

void TAnalyzerWindow::ReadDone(const std::shared_ptr<TJobLink>& job, const QString& path, TReading& reading)
{
    if (job != readJob_)
        return; // cancelled, or another file opened since
    readJob_.reset();
    statusBar()->clearMessage();
    ShowBusy();
    if (!reading.opened) {
        QMessageBox::warning(this, windowTitle(), tr("%1 を開けません: %2").arg(path, reading.failure));
        return;
    }
    if (!reading.failure.isEmpty()) {
        const QString where = reading.line > 0 ? QStringLiteral("%1:%2").arg(path).arg(reading.line) : path;
        QMessageBox::warning(this, windowTitle(), tr("読めないファイルです。\n%1: %2").arg(where, reading.failure));
        return;
    }
    // A fit of every record of the file before is no longer wanted.
    if (allJob_) {
        allJob_->Cancel();
        allJob_.reset();
    }
    path_ = path;
    text_ = std::move(reading.text);
    records_->Show(nullptr);
    FreeAside(std::exchange(file_, std::move(reading.file)));
    record_ = 0;
    background_ = 0;
    backgroundSaid_.clear();
    curve_ = {};
    next_ = {};
    nextCelsius_ = controls_.TemperatureUnit->currentIndex() == kCelsiusRow;
    fitted_ = Settings();
    result_.reset();
    history_.Clear();
    recordRows_.clear();
    controls_.Methods->ShowHeatingRates({});
    controls_.Tstop->Clear();
    ShowTstopTab(false);
    tstopText_.clear();
    controls_.RecordFits->setRowCount(0);
    controls_.RecordFits->scrollToTop();
    controls_.RecordFits->horizontalScrollBar()->setValue(0);
    ui_->ExportRecordFitsAction->setEnabled(false);
    setWindowTitle(tr("TSC アナライザ") + QStringLiteral(" — ") + QFileInfo(path).fileName());
    UpdateRecentFiles(QFileInfo(path).absoluteFilePath());
    QSettings().setValue("lastFolder", QFileInfo(path).absolutePath());
    ShowRecords();
    if (file_.format == TCurveFormat::Text) {
        curve_ = file_.records.front().Curve();
        next_ = curve_;
        ShowResult();
        Refit();
        return;
    }
    // A reader's file opens on its first glow curve.
    for (const TCurveRecord& r : file_.records)
        if (r.glowCurve && ChooseRecord(r.number))
            return;
    ShowResult();
    statusBar()->showMessage(tr("このファイルにはフィットできるグロー曲線がありません"));
}

void TAnalyzerWindow::ShowRecords()
{
    const bool reader = file_.format != TCurveFormat::Text;
    const QSignalBlocker quiet(controls_.Records->selectionModel());
    controls_.Records->setVisible(reader);
    records_->Show(reader ? &file_ : nullptr);
    ui_->FitAllAction->setEnabled(reader);
    ui_->TmTstopAction->setEnabled(reader);
    if (reader)
        WidenRecordList();
    // Damaged records are left out by the reader and said here.
    // The first few in words: a damaged file may hold thousands.
    constexpr std::size_t kNamed = 20;
    QStringList problems;
    for (std::size_t k = 0; k < std::min(file_.problems.size(), kNamed); ++k)
        problems << QString::fromStdString(file_.problems[k]);
    if (file_.problems.size() > kNamed)
        problems << QStringLiteral("… +%1").arg(file_.problems.size() - kNamed);
    const QString count = QString::number(file_.problems.size());
    damaged_->setText(problems.isEmpty() ? QString() : tr("壊れたレコード %1 件").arg(count));
    damaged_->setToolTip(problems.join('\n'));
    if (!problems.isEmpty())
        statusBar()->showMessage(tr("壊れたレコード: %1").arg(problems.join(QStringLiteral("; "))));
}

// The record list as wide as its columns, taken from the chart and the
// panel, which keep their minimums: a list that shows no heating rate cannot
// be read.
void TAnalyzerWindow::WidenRecordList()
{
    QTableView& list = *controls_.Records;
    const QAbstractItemView& view = list;
    int wanted = 2 * list.frameWidth() + list.verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < records_->columnCount(); ++c)
        wanted += std::max(view.sizeHintForColumn(c), list.horizontalHeader()->sectionSizeHint(c));
    QList<int> sizes = ui_->Splitter->sizes();
    if (sizes.size() < 3)
        return;
    // At most a quarter of the window: the chart stays the widest part (the
    // list scrolls sideways to its last columns).
    wanted = std::min(wanted, (sizes[0] + sizes[1] + sizes[2]) / 4);
    if (sizes[0] >= wanted)
        return;
    // From the chart first, then from the panel, each down to its minimum.
    const int spare[] = {0, sizes[1] - controls_.Chart->minimumWidth(),
                         sizes[2] - ui_->Panel->minimumSizeHint().width()};
    for (int k : {1, 2}) {
        if (sizes[0] >= wanted)
            break;
        const int taken = std::clamp(wanted - sizes[0], 0, std::max(0, spare[k]));
        sizes[0] += taken;
        sizes[k] -= taken;
    }
    ui_->Splitter->setSizes(sizes);
}

bool TAnalyzerWindow::ChooseRecord(int number)
{
    const TCurveRecord* r = FindRecord(file_, number);
    if (file_.format == TCurveFormat::Text || r == nullptr || !r->glowCurve)
        return false;
    {
        const QSignalBlocker quiet(controls_.Records->selectionModel());
        controls_.Records->selectRow(static_cast<int>(r - file_.records.data()));
    }
    record_ = number;
    curve_ = r->Curve();
    // A subtraction is said in the curve's notes, shown with the fit's outcome.
    QString said;
    try {
        curve_ = LessBackground(file_, *r, background_);
    } catch (const ECurveError& e) {
        said = tr("レコード %1 は差し引けません: %2").arg(background_).arg(QString::fromUtf8(e.what()));
    }
    next_ = curve_;
    result_.reset();
    history_.Clear();
    if (std::isfinite(r->rate) && r->rate > 0) {
        rate_ = r->rate;
        controls_.HeatingRate->setText(QLocale().toString(rate_));
    }
    ShowResult();
    Refit();
    // After the fit's own word: what was subtracted stays in view.
    backgroundSaid_ = said;
    return true;
}

void TAnalyzerWindow::UseAsBackground(int number)
{
    const TCurveRecord* b = FindRecord(file_, number);
    background_ = b != nullptr && b->glowCurve && number != background_ ? number : 0;
    records_->SetBackground(background_);
    if (record_ != 0)
        ChooseRecord(record_);
}

// 表示 > 言語: the setting for the next start (the captions of a window
// already open stay as they are).
void TAnalyzerWindow::ChooseLanguageActions()
{
    auto* group = new QActionGroup(this);
    const std::pair<QAction*, QString> choices[] = {{ui_->LanguageSystemAction, QStringLiteral("system")},
                                                    {ui_->LanguageJapaneseAction, QStringLiteral("ja")},
                                                    {ui_->LanguageEnglishAction, QStringLiteral("en")}};
    const QString saved = QSettings().value(kLanguageSetting, QStringLiteral("system")).toString();
    for (const auto& [action, value] : choices) {
        group->addAction(action);
        action->setChecked(value == saved || (action == ui_->LanguageSystemAction && saved != QLatin1String("ja") &&
                                              saved != QLatin1String("en")));
        connect(action, &QAction::triggered, this, [this, value = value] {
            QSettings().setValue(kLanguageSetting, value);
            statusBar()->showMessage(tr("言語は次回の起動から切り替わります"), 10000);
        });
    }
}

void TAnalyzerWindow::ShowRecordMenu(const QPoint& at)
{
    const TCurveRecord* r = records_->RecordAt(controls_.Records->rowAt(at.y()));
    if (r == nullptr || !r->glowCurve)
        return;
    const int number = r->number;
    QMenu menu(this);
    QAction* use = menu.addAction(tr("バックグラウンドとして使う"));
    use->setCheckable(true);
    use->setChecked(number == background_);
    if (menu.exec(controls_.Records->viewport()->mapToGlobal(at)) == use)
        UseAsBackground(number);
}

void TAnalyzerWindow::FitAllRecords()
{
    if (allJob_ || file_.format == TCurveFormat::Text)
        return;
    const auto job = std::make_shared<TJobLink>(this);
    TDeconvolutionOptions options = FitOptions();
    options.cancel = job->CancelFlag();
    const auto started = std::chrono::steady_clock::now();
    const auto progress = [this, job, started](std::size_t done, std::size_t total) {
        // The time left at the pace so far (records take alike on average).
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const double left = done > 0 ? elapsed / static_cast<double>(done) * static_cast<double>(total - done) : NAN;
        job->Send([this, job, done, total, left] {
            if (job != allJob_)
                return;
            if (std::isfinite(left) && done < total)
                statusBar()->showMessage(tr("全 TL レコードをフィット中… %1 / %2 (残り約 %3 秒)")
                                             .arg(done)
                                             .arg(total)
                                             .arg(std::max(1, static_cast<int>(std::lround(left)))));
            else
                statusBar()->showMessage(tr("全 TL レコードをフィット中… %1 / %2").arg(done).arg(total));
        });
    };
    allWatcher_.setFuture(
        QtConcurrent::run([fitters = fitters_, name = QFileInfo(path_).fileName().toStdString(), file = GlowOnly(file_),
                           background = background_, rate = rate_, options, progress, job] {
            return FitRecords(fitters.deconvolve, name, file, background, rate, options, progress);
        }));
    allJob_ = job;
    statusBar()->showMessage(tr("全 TL レコードをフィット中…"));
    ShowBusy();
}

// The rows of every record's fit: numbers to six digits (the export keeps
// them whole) that sort as numbers.
void TAnalyzerWindow::ShowRecordFits()
{
    QTableWidget& table = *controls_.RecordFits;
    table.setSortingEnabled(false);
    table.setRowCount(static_cast<int>(recordRows_.size()));
    for (int row = 0; row < table.rowCount(); ++row) {
        const TTableRow& cells = recordRows_[static_cast<std::size_t>(row)];
        for (int c = 0; c < static_cast<int>(cells.size()); ++c) {
            const QString text = QString::fromStdString(cells[static_cast<std::size_t>(c)]);
            bool number = false;
            const double value = text.toDouble(&number);
            auto* item = new QTableWidgetItem;
            if (number && c != 0) {
                item->setData(Qt::DisplayRole, value);
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            } else {
                item->setText(text);
            }
            table.setItem(row, c, item);
        }
    }
    table.setSortingEnabled(true);
    table.resizeColumnsToContents();
}

void TAnalyzerWindow::RecordFitsDone()
{
    const TRecordFitsOutcome outcome = allWatcher_.result();
    // The window gone from the job (another file opened): nothing to show.
    const bool dropped = !allJob_;
    const bool cancelled = outcome.cancelled || (allJob_ && allJob_->Cancelled());
    allJob_.reset();
    ShowBusy();
    if (dropped || outcome.rows.empty()) {
        if (cancelled || dropped)
            statusBar()->showMessage(tr("フィットを中止しました"), 5000);
        return;
    }
    recordRows_ = outcome.rows;
    controls_.Methods->ShowHeatingRates(outcome.maxima, outcome.global);
    ShowRecordFits();
    ui_->ExportRecordFitsAction->setEnabled(!recordRows_.empty());
    ui_->Tabs->setCurrentWidget(ui_->RecordFitsPage);
    if (cancelled)
        statusBar()->showMessage(tr("フィットを中止しました: %1 レコードをフィット済み").arg(outcome.maxima.size()),
                                 5000);
    else
        statusBar()->showMessage(tr("全 TL レコードをフィットしました: %1 行").arg(recordRows_.size()), 5000);
}

QString TAnalyzerWindow::ExportRecordFits(const QString& path) const
{
    if (recordRows_.empty())
        return tr("まだ結果がありません");
    std::string csv = CsvLine(RecordTableHeader());
    for (const TTableRow& row : recordRows_)
        csv += CsvLine(row);
    return WriteWhole(path, QByteArray::fromStdString(csv));
}

void TAnalyzerWindow::ExportRecordFitsWithDialog()
{
    const QString folder = QSettings().value("lastFolder").toString();
    const QString name = folder + '/' + QFileInfo(path_).completeBaseName() + "-records.csv";
    const QString path = QFileDialog::getSaveFileName(this, tr("保存"), name, tr("CSV (*.csv)"));
    if (path.isEmpty())
        return;
    const QString why = ExportRecordFits(path);
    if (!why.isEmpty())
        QMessageBox::warning(this, windowTitle(), tr("保存できませんでした: %1\n%2").arg(path, why));
    else
        statusBar()->showMessage(tr("保存しました: %1").arg(QDir::toNativeSeparators(path)), 5000);
}

void TAnalyzerWindow::ShowTstopTab(bool shown) { ui_->Tabs->setTabVisible(ui_->Tabs->indexOf(tstopPage_), shown); }

// レコード → Tm-Tstop 解析…: the preheat before each glow record asked for
// (in kelvin, as tsc-fit --tstop takes them, whatever unit the file keeps
// its temperatures in), the records read as one sample's Tm-Tstop series
// (each less the measured background where one is chosen, which is left
// out), and the outcome in a tab of its own.  A few curves take a few
// milliseconds, so it runs here.
void TAnalyzerWindow::TmTstopWithDialog()
{
    if (file_.format == TCurveFormat::Text)
        return;
    std::vector<const TCurveRecord*> glow;
    std::vector<int> numbers;
    for (const TCurveRecord& r : file_.records)
        if (r.glowCurve && r.number != background_) {
            glow.push_back(&r);
            numbers.push_back(r.number);
        }
    if (glow.size() < 3) {
        QMessageBox::warning(
            this, windowTitle(),
            tr("Tm–Tstop 解析には 3 件以上のグロー曲線のレコードが必要です (このファイルは %1 件)").arg(glow.size()));
        return;
    }
    TTstopDialog dialog(numbers, background_, tstopText_, this);
    const int answer = dialog.exec();
    tstopText_ = dialog.Tstops->text(); // kept, used or not, for the next time
    if (answer != QDialog::Accepted)
        return;
    std::vector<TTstopCurve> curves;
    for (std::size_t k = 0; k < glow.size(); ++k) {
        try {
            curves.push_back({dialog.Values()[k], LessBackground(file_, *glow[k], background_)});
        } catch (const ECurveError& e) {
            QMessageBox::warning(
                this, windowTitle(),
                tr("レコード %1 は差し引けません: %2").arg(background_).arg(QString::fromUtf8(e.what())));
            return;
        }
    }
    const TTmTstop series = AnalyseTmTstop(curves);
    controls_.Tstop->Show(series, numbers);
    ShowTstopTab(true);
    ui_->Tabs->setCurrentWidget(tstopPage_);
    statusBar()->showMessage(series.refused.empty()
                                 ? QStringLiteral("Tm–Tstop: ") + TTstopPanel::ShapeWords(series.shape)
                                 : tr("Tm–Tstop: 判定なし"),
                             5000);
}

void TAnalyzerWindow::ReadAgainInUnit()
{
    // A reader's file states its own unit.
    if (path_.isEmpty() || file_.format != TCurveFormat::Text)
        return;
    TReadOptions options;
    options.celsius = controls_.TemperatureUnit->currentIndex() == kCelsiusRow;
    try {
        next_ = ReadMeasuredCurve(std::string_view(text_.constData(), static_cast<std::size_t>(text_.size())), options);
        nextCelsius_ = options.celsius;
        Refit();
    } catch (const ECurveError& e) {
        const QSignalBlocker quiet(controls_.TemperatureUnit);
        controls_.TemperatureUnit->setCurrentIndex(nextCelsius_ ? kCelsiusRow
                                                                : 0); // the unit the curve was read in stays
        QMessageBox::warning(this, windowTitle(), QStringLiteral("%1:%2: %3").arg(path_).arg(e.Line()).arg(e.what()));
    }
}

bool TAnalyzerWindow::Busy() const
{
    return fitJob_ != nullptr || waiting_ || readJob_ != nullptr || allJob_ != nullptr;
}

void TAnalyzerWindow::Cancel()
{
    if (readJob_) {
        readJob_->Cancel();
        readJob_.reset();
        statusBar()->showMessage(tr("読み込みを中止しました"), 5000);
    }
    if (allJob_ && !allJob_->Cancelled()) {
        // The records fitted so far are shown when the job ends, within one
        // solver iteration.
        allJob_->Cancel();
        statusBar()->showMessage(tr("中止しています…"));
    }
    if (FitStoppable()) {
        // The fit ends within one solver iteration (a fit already told to
        // stop for newer settings is not followed by them); FitDone then
        // puts back what was on screen.
        waiting_ = false;
        fitJob_->Cancel();
        statusBar()->showMessage(tr("中止しています…"));
    }
    ShowBusy();
}

bool TAnalyzerWindow::FitStoppable() const { return fitJob_ != nullptr && (waiting_ || !fitJob_->Cancelled()); }

void TAnalyzerWindow::StopWork()
{
    waiting_ = false;
    if (readJob_)
        readJob_->Cancel();
    if (fitJob_)
        fitJob_->Cancel();
    if (allJob_)
        allJob_->Cancel();
}

void TAnalyzerWindow::ShowBusy()
{
    const bool stoppable = readJob_ != nullptr || allJob_ != nullptr || FitStoppable();
    ui_->CancelAction->setEnabled(stoppable);
    controls_.CancelButton->setVisible(stoppable);
    // The file being read is parsed in the unit chosen when it was opened;
    // a reader's file states its own.
    controls_.TemperatureUnit->setEnabled(readJob_ == nullptr && file_.format == TCurveFormat::Text);
    ui_->FitAllAction->setEnabled(allJob_ == nullptr && file_.format != TCurveFormat::Text);
    if (Busy())
        controls_.Chart->setCursor(Qt::BusyCursor);
    else
        controls_.Chart->unsetCursor();
    UpdateEditActions();
}

TAnalyzerWindow::TSettings TAnalyzerWindow::Settings() const
{
    const std::vector<const TKineticModel*> rows = KineticsRows();
    const int row = controls_.Kinetics->currentIndex();
    return {controls_.Peaks->currentIndex(),
            row >= 0 && row < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(row)] : nullptr,
            MeaningOf(kBackgroundRows, controls_.Background->currentIndex()),
            controls_.TemperatureUnit->currentIndex() == kCelsiusRow};
}

void TAnalyzerWindow::ShowSettings(const TSettings& settings)
{
    const QSignalBlocker quietPeaks(controls_.Peaks), quietKinetics(controls_.Kinetics),
        quietBackground(controls_.Background), quietUnit(controls_.TemperatureUnit);
    controls_.Peaks->setCurrentIndex(settings.peaks);
    const std::vector<const TKineticModel*> rows = KineticsRows();
    controls_.Kinetics->setCurrentIndex(
        static_cast<int>(std::find(rows.begin(), rows.end(), settings.kinetics) - rows.begin()));
    controls_.Background->setCurrentIndex(RowOf(kBackgroundRows, settings.background));
    controls_.TemperatureUnit->setCurrentIndex(settings.celsius ? kCelsiusRow : 0);
}

TDeconvolutionOptions TAnalyzerWindow::FitOptions() const
{
    const TSettings settings = Settings();
    TDeconvolutionOptions options;
    options.peaks = settings.peaks;
    options.kinetics = settings.kinetics;
    options.background = settings.background;
    return options;
}

std::optional<double> TAnalyzerWindow::ReadRate(const QString& text)
{
    bool ok = false;
    const double rate = QLocale().toDouble(text, &ok);
    if (ok && kHeatingRateRange.Holds(rate))
        return rate;
    const double plain = text.toDouble(&ok);
    if (ok && kHeatingRateRange.Holds(plain))
        return plain;
    return std::nullopt;
}

void TAnalyzerWindow::Refit()
{
    // A new file or setting starts over from an automatic fit; the
    // corrections by hand are dropped when it succeeds.
    if (next_.T.empty() || readJob_)
        return; // a file being read is fitted once it is read
    if (fitJob_) {
        // The running fit's result would be old when it came: it is
        // stopped, and the newest settings fitted as soon as it ends.
        waiting_ = true;
        fitJob_->Cancel();
        ShowBusy();
        return;
    }
    StartFit();
}

void TAnalyzerWindow::StartFit()
{
    waiting_ = false;
    correcting_ = false;
    statusBar()->showMessage(tr("フィット中…"));
    fittingCurve_ = next_;
    fittingSettings_ = Settings();
    const auto job = std::make_shared<TJobLink>(this);
    TDeconvolutionOptions options = FitOptions();
    options.cancel = job->CancelFlag();
    // Called from the search threads: the counts go to the window by a
    // queued call, at most one waiting at a time.
    options.progress = [this, job](const TSearchProgress& progress) {
        if (job->Report(progress))
            job->Send([this, job] { ShowProgress(job); });
    };
    watcher_.setFuture(QtConcurrent::run([fit = fitters_.deconvolve, curve = fittingCurve_, options] {
        return Outcome([&] { return fit(curve, options); });
    }));
    fitJob_ = job;
    ShowBusy();
}

void TAnalyzerWindow::StartCorrection(const TFitStart& start)
{
    correcting_ = true;
    correctionStart_ = start;
    statusBar()->showMessage(tr("再フィット中…"));
    fittingCurve_ = curve_;
    fittingSettings_ = fitted_;
    const auto job = std::make_shared<TJobLink>(this);
    TFitStart stoppable = start;
    stoppable.cancel = job->CancelFlag();
    // The job held by the fit too: its flag must outlive the window.
    watcher_.setFuture(QtConcurrent::run([fit = fitters_.refit, curve = fittingCurve_, stoppable, job] {
        return Outcome([&] { return fit(curve, stoppable); });
    }));
    fitJob_ = job;
    ShowBusy();
}

void TAnalyzerWindow::ShowProgress(const std::shared_ptr<TJobLink>& job)
{
    if (job != fitJob_ || job->Cancelled())
        return; // word from a fit already stopped
    const TSearchProgress progress = job->TakeProgress();
    statusBar()->showMessage(
        tr("フィット中… %1 成分まで試行、ソルバー %2 回").arg(progress.components).arg(progress.fits));
}

void TAnalyzerWindow::AddPeakAt(double Tm)
{
    if (!result_ || Busy())
        return;
    StartCorrection(AddedPeakStart(curve_, result_->fit, Tm));
}

void TAnalyzerWindow::EditPeak(int peak, TPeakEdit edit)
{
    if (!result_ || Busy() || peak < 0 || peak >= static_cast<int>(result_->fit.peaks.size()))
        return;
    const TFitResult& fit = result_->fit;
    const auto k = static_cast<std::size_t>(peak);
    switch (edit) {
    case TPeakEdit::Remove:
        if (fit.peaks.size() > 1) // a curve keeps at least one peak
            StartCorrection(RemovedPeakStart(fit, k));
        break;
    case TPeakEdit::HoldTm:
        StartCorrection(ToggledHoldStart(fit, k, THeld::Tm));
        break;
    case TPeakEdit::HoldEt:
        StartCorrection(ToggledHoldStart(fit, k, THeld::Et));
        break;
    case TPeakEdit::HoldB:
        if (fit.kinetics->Shape() != nullptr) // in first order b is 1 and never fitted
            StartCorrection(ToggledHoldStart(fit, k, THeld::b));
        break;
    }
}

void TAnalyzerWindow::ShowPeakMenu(int peak, const QPoint& globalPosition, QAction* last)
{
    peakMenu_->clear();
    if (result_ && peak >= 0 && peak < static_cast<int>(result_->fit.peaks.size())) {
        const TFitResult& fit = result_->fit;
        const TFitPeak& p = fit.peaks[static_cast<std::size_t>(peak)];
        menuPeak_ = peak;
        controls_.Table->selectRow(peak); // the component acted on is the one chosen
        peakMenu_->addSection(tr("ピーク %1 (%2 K)").arg(peak + 1).arg(Number(p.Tm, 4)));
        const bool idle = !Busy();
        ui_->RemovePeakAction->setEnabled(idle && fit.peaks.size() > 1);
        ui_->HoldTmAction->setEnabled(idle);
        ui_->HoldEtAction->setEnabled(idle);
        ui_->HoldBAction->setEnabled(idle && fit.kinetics->Shape() != nullptr);
        ui_->HoldTmAction->setChecked(p.holdTm);
        ui_->HoldEtAction->setChecked(p.holdEt);
        ui_->HoldBAction->setChecked(p.holdB && fit.kinetics->Shape() != nullptr);
        peakMenu_->addActions({ui_->RemovePeakAction, ui_->HoldTmAction, ui_->HoldEtAction, ui_->HoldBAction});
        peakMenu_->addSeparator();
    }
    peakMenu_->addAction(last);
    peakMenu_->popup(globalPosition);
}

void TAnalyzerWindow::StepHistory(bool back)
{
    if (Busy() || !(back ? history_.CanUndo() : history_.CanRedo()))
        return;
    result_ = back ? history_.Undo() : history_.Redo();
    ShowResult();
    UpdateEditActions();
    // The status bar names the solution now on screen, not the one before.
    statusBar()->showMessage((back ? tr("元に戻しました: %1 ピーク") : tr("やり直しました: %1 ピーク"))
                                 .arg(result_ ? result_->fit.peaks.size() : 0),
                             5000);
}

void TAnalyzerWindow::UpdateEditActions()
{
    ui_->UndoAction->setEnabled(!Busy() && history_.CanUndo());
    ui_->RedoAction->setEnabled(!Busy() && history_.CanRedo());
}

void TAnalyzerWindow::FitDone()
{
    const TAnalysis analysis = watcher_.result();
    // A fit cancelled by the user is cancelled even where it ended before
    // it heard: its result never replaces what the user chose to keep.
    const bool cancelled = analysis.cancelled || (fitJob_ && fitJob_->Cancelled());
    fitJob_.reset();
    if (waiting_) {
        StartFit(); // settings changed meanwhile: that result is already old
        return;
    }
    const bool correcting = correcting_;
    correcting_ = false;
    if (cancelled) {
        // What was on screen stays: the solution, its curve, its undo list
        // and the settings it was fitted with.
        ShowSettings(fitted_);
        next_ = curve_;
        nextCelsius_ = fitted_.celsius;
        statusBar()->showMessage(tr("フィットを中止しました"), 5000);
        ShowBusy();
        emit FitFinished();
        return;
    }
    // What the reader did to the file's points stays in view beside the outcome.
    QStringList notes;
    for (const std::string& note : fittingCurve_.notes)
        notes << FitSentence(note);
    const QString said = notes.isEmpty() ? QString() : QStringLiteral(" — ") + notes.join(QStringLiteral("; "));
    if (analysis.result) {
        result_ = analysis.result;
        curve_ = fittingCurve_;
        fitted_ = fittingSettings_;
        // A correction follows the solution it started from; an automatic
        // fit starts the list again.
        if (correcting)
            history_.Push(*result_);
        else
            history_.Reset(*result_);
        if (!backgroundSaid_.isEmpty())
            notes << backgroundSaid_;
        // A refit that moved a peak far from where the correction left it
        // (into a removed one's place, say) says so.
        if (correcting)
            for (const TMovedPeak& m : MovedPeaks(correctionStart_, result_->fit))
                notes << tr("ピーク %1 は %2 K から %3 K へ動きました")
                             .arg(m.peak + 1)
                             .arg(m.from, 0, 'f', 1)
                             .arg(m.to, 0, 'f', 1);
        const QString told = notes.isEmpty() ? QString() : QStringLiteral(" — ") + notes.join(QStringLiteral("; "));
        // A fit that ended short of convergence says so where its count is said.
        QString count = tr("%1 ピーク").arg(result_->fit.peaks.size());
        if (result_->fit.status != TFitStatus::Converged)
            count += tr(" (収束せず: %1)").arg(FitSentence(StatusName(result_->fit.status)));
        statusBar()->showMessage(count + told,
                                 notes.isEmpty() && result_->fit.status == TFitStatus::Converged ? 5000 : 0);
    } else {
        // A failed fit leaves the solution it started from on screen.
        statusBar()->showMessage(tr("フィットできません: %1").arg(analysis.failure) + said);
    }
    ShowBusy();
    ShowResult();
    emit FitFinished();
}

void TAnalyzerWindow::ShowResult()
{
    // The shape column names the fitted model's own parameter (b, R, alpha,
    // a distribution's width).
    if (result_) {
        const TShapeParameter* shape = result_->fit.kinetics->Shape();
        QTableWidgetItem* header = controls_.Table->horizontalHeaderItem(kShapeColumn);
        const QString name = shape == nullptr
                                 ? QStringLiteral("b")
                                 : QString::fromUtf8(shape->name.data(), static_cast<qsizetype>(shape->name.size()));
        header->setText(shape != nullptr && shape->unit != "-"
                            ? name + QStringLiteral(" (") +
                                  QString::fromUtf8(shape->unit.data(), static_cast<qsizetype>(shape->unit.size())) +
                                  QStringLiteral(")")
                            : name);
        header->setToolTip(name == QStringLiteral("b")
                               ? tr("反応次数 (1: 1 次、2: 2 次)")
                               : tr("%1 の形のパラメータ").arg(KineticsCaption(*result_->fit.kinetics)));
    }
    // The fit's doubts on the chart as in the table and the lines below it.
    std::vector<bool> doubtful;
    QString caution;
    if (result_) {
        doubtful.assign(result_->fit.peaks.size(), false);
        for (const auto& [peak, why] : result_->warnings)
            if (peak < doubtful.size())
                doubtful[peak] = true;
        if (result_->fit.status != TFitStatus::Converged)
            caution = tr("注意: フィットは収束していません (%1)").arg(FitSentence(StatusName(result_->fit.status)));
        else if (result_->countAtLimit)
            caution = tr("注意: ピーク数が上限に達しました");
    }
    controls_.Chart->Show(curve_, result_ ? std::optional<TFitResult>(result_->fit) : std::nullopt, doubtful, caution);
    controls_.Methods->SetHeatingRate(rate_);
    controls_.Methods->Show(curve_, result_);
    const QSignalBlocker quiet(controls_.Table); // the rows rebuilt keep the panel's peak
    controls_.Table->setRowCount(0);
    const bool have = result_.has_value();
    for (QAction* a : {ui_->SaveComponentsAction, ui_->SavePictureAction, ui_->SaveReportAction, ui_->CopyTableAction})
        a->setEnabled(have);
    if (!have) {
        controls_.Quality->setText(curve_.T.empty() ? tr("ファイルを開くか、ここにドロップしてください") : QString());
        return;
    }
    const TFitResult& fit = result_->fit;
    controls_.Table->setRowCount(static_cast<int>(fit.peaks.size()));
    for (std::size_t k = 0; k < fit.peaks.size(); ++k) {
        const TFitPeak& p = fit.peaks[k];
        // Vt and the charge by the peak's own model.
        const TReportedPeak reported = ReportedPeak(curve_, *result_, k, rate_);
        const bool held[] = {p.holdTm, false, p.holdEt, false, false, p.holdB && fit.kinetics->Shape() != nullptr,
                             false};
        const QString cells[] = {
            Number(p.Tm, 6),           Number(p.Im, 5),
            Number(p.Et, 5),           Number(p.EtError, 2),
            Number(reported.Vt, 4),    fit.kinetics->Shape() != nullptr ? Number(p.b, 4) : QStringLiteral("1"),
            Number(reported.charge, 5)};
        // The fit's warnings of this peak (an energy it did not determine,
        // say) mark its energy and error: in red, with a sign and the reason.
        QStringList warned;
        for (const auto& [peak, why] : result_->warnings)
            if (peak == k)
                warned << FitSentence(why);
        for (int c = 0; c < 7; ++c) {
            // A held value says so in words, read aloud and copied with it.
            auto* item = new QTableWidgetItem(held[c] ? tr("%1 (固定)").arg(cells[c]) : cells[c]);
            if (held[c])
                item->setToolTip(tr("固定した値: フィットはこの値を変えません"));
            if (!warned.isEmpty() && (c == 2 || c == 3)) {
                item->setForeground(QColor(0xb0, 0x00, 0x20));
                item->setToolTip(tr("注意: %1").arg(warned.join(QStringLiteral("; "))));
                if (c == 3)
                    item->setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
            }
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            controls_.Table->setItem(static_cast<int>(k), c, item);
        }
    }
    controls_.Table->selectRow(controls_.Methods->Peak());
    QString quality = QStringLiteral("FOM %1 %   R² %2   χ²/ν %3")
                          .arg(Number(fit.fom, 3), Number(fit.r2, 6), Number(fit.chi2Reduced, 3));
    if (fit.status != TFitStatus::Converged)
        quality += tr("\n注意: フィットは収束していません (%1)").arg(FitSentence(StatusName(fit.status)));
    if (fit.background)
        quality +=
            tr("\nバックグラウンド A %1, θ %2 K, c %3")
                .arg(Number(fit.backgroundA, 4), Number(fit.backgroundTheta, 4), Number(fit.backgroundOffset, 4));
    if (history_.Corrections() > 0)
        quality += tr("\n手で修正した解 (%1 回)").arg(history_.Corrections());
    if (!result_->countDecision.empty())
        quality += tr("\nピーク数: %1").arg(CountDecisionText(result_->countDecision, KineticsCaption));
    for (const std::string& note : result_->notes)
        quality += tr("\n注意: %1").arg(FitSentence(note));
    for (const auto& [peak, why] : result_->warnings)
        quality += tr("\n注意: ピーク %1: %2").arg(peak + 1).arg(FitSentence(why));
    controls_.Quality->setText(quality);
}

namespace {

// A table as tab-separated text, its header first, rows as shown (sorted).
QString TabSeparated(const QTableWidget& table)
{
    const auto text = [](const QTableWidgetItem* item) { return item != nullptr ? item->text() : QString(); };
    QStringList lines;
    QStringList header;
    for (int c = 0; c < table.columnCount(); ++c)
        header << text(table.horizontalHeaderItem(c));
    lines << header.join('\t');
    for (int r = 0; r < table.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < table.columnCount(); ++c)
            cells << text(table.item(r, c));
        lines << cells.join('\t');
    }
    return lines.join('\n') + '\n';
}

} // namespace

QString TAnalyzerWindow::TableText() const { return TabSeparated(*controls_.Table); }

// The table of the tab on screen: every record's fits there, else the peaks.
void TAnalyzerWindow::CopyTable()
{
    const bool records = ui_->Tabs->currentWidget() == ui_->RecordFitsPage;
    QApplication::clipboard()->setText(records ? TabSeparated(*controls_.RecordFits) : TableText());
}

QString TAnalyzerWindow::SaveComponents(const QString& path) const
{
    if (!result_)
        return tr("まだ結果がありません");
    // Held values in '#' comment lines above the header, named as in the
    // report; readers of the curve format skip them.
    QByteArray held;
    for (std::size_t k = 0; k < result_->fit.peaks.size(); ++k) {
        const QString names = HeldNames(result_->fit.peaks[k], *result_->fit.kinetics);
        if (!names.isEmpty())
            held += QStringLiteral("# peak%1.held %2\n").arg(k + 1).arg(names).toUtf8();
    }
    return WriteWhole(path, held + QByteArray::fromStdString(ComponentsCsv(curve_, result_->fit)));
}

QString TAnalyzerWindow::SavePicture(const QString& path) const
{
    if (!result_)
        return tr("まだ結果がありません");
    return WritePicture(path, QSize(1000, 640),
                        [this](QPainter& painter, const QRectF& area) { controls_.Chart->Draw(painter, area); });
}

QString TAnalyzerWindow::SaveReport(const QString& path) const
{
    if (!result_)
        return tr("まだ結果がありません");
    QString report = QStringLiteral("tsc-analyzer %1\nfile %2\n").arg(QString::fromLatin1(kTscVersion), path_);
    // The settings the solution was fitted with (a failed fit leaves the
    // controls as the user set them).
    report += QStringLiteral("settings peaks %1, kinetics %2, background %3, heating rate %4 K/s, temperatures %5\n")
                  .arg(fitted_.peaks == 0 ? QStringLiteral("auto") : QString::number(fitted_.peaks),
                       fitted_.kinetics != nullptr
                           ? QString::fromUtf8(fitted_.kinetics->Name().data(),
                                               static_cast<qsizetype>(fitted_.kinetics->Name().size()))
                           : QStringLiteral("auto"),
                       BackgroundName(fitted_.background), Number(rate_, 6),
                       fitted_.celsius ? QStringLiteral("°C (read as K)") : QStringLiteral("K"));
    if (history_.Corrections() == 0)
        report += QStringLiteral("solution automatic fit\n\n");
    else
        report += QStringLiteral("solution corrected by hand (%1 edits)\n\n").arg(history_.Corrections());
    report += TableText() + '\n';
    for (const std::string& line : FitReportLines(curve_, *result_, rate_))
        report += QString::fromStdString(line) + '\n';
    return WriteWhole(path, report.toUtf8());
}

void TAnalyzerWindow::OpenWithDialog()
{
    const QString folder = QSettings().value("lastFolder").toString();
    const QString path = QFileDialog::getOpenFileName(
        this, tr("開く"), folder, tr("測定データ (*.csv *.txt *.dat *.tsv *.bin *.binx *.xsyg);;すべて (*)"));
    if (!path.isEmpty())
        OpenFile(path);
}

void TAnalyzerWindow::SaveWithDialog(TSaved what)
{
    const auto index = static_cast<std::size_t>(what);
    const QString base = QFileInfo(path_).completeBaseName();
    const QString folder = QSettings().value("lastFolder").toString();
    const QString names[] = {base + "-components.csv", base + "-fit.png", base + "-report.txt"};
    const QString filters[] = {tr("CSV (*.csv)"), PictureFilters(), tr("テキスト (*.txt)")};
    QString filter;
    QString path = QFileDialog::getSaveFileName(this, tr("保存"), folder + '/' + names[index], filters[index], &filter);
    if (path.isEmpty())
        return;
    // A picture's format follows its extension: a name without one takes the filter's ("PNG (*.png)").
    if (what == TSaved::Picture && QFileInfo(path).suffix().isEmpty() && filter.contains(QLatin1String("(*.")))
        path += filter.mid(filter.indexOf(QLatin1String("(*.")) + 2).chopped(1);
    QSettings().setValue("lastFolder", QFileInfo(path).absolutePath());
    const QString why = what == TSaved::Components ? SaveComponents(path)
                        : what == TSaved::Picture  ? SavePicture(path)
                                                   : SaveReport(path);
    if (!why.isEmpty())
        QMessageBox::warning(this, windowTitle(), tr("保存できませんでした: %1\n%2").arg(path, why));
    else
        statusBar()->showMessage(tr("保存しました: %1").arg(QDir::toNativeSeparators(path)), 5000);
}

void TAnalyzerWindow::UpdateRecentFiles(const QString& added)
{
    QSettings settings;
    QStringList recent = settings.value("recentFiles").toStringList();
    if (!added.isEmpty()) {
        recent.removeAll(added);
        recent.prepend(added);
        while (recent.size() > kRecentFiles)
            recent.removeLast();
        settings.setValue("recentFiles", recent);
    }
    ui_->RecentMenu->clear();
    for (const QString& path : recent)
        connect(ui_->RecentMenu->addAction(path), &QAction::triggered, this, [this, path] { OpenFile(path); });
    ui_->RecentMenu->setEnabled(!recent.isEmpty());
}

void TAnalyzerWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TAnalyzerWindow::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (!urls.isEmpty() && urls.front().isLocalFile())
        OpenFile(urls.front().toLocalFile());
}

void TAnalyzerWindow::closeEvent(QCloseEvent* event)
{
    // A fit or a read under way is told to stop, not waited for: the window
    // goes at once, and the program with it.
    StopWork();
    QSettings settings;
    settings.setValue("geometry", saveGeometry());
    settings.setValue("splitter", ui_->Splitter->saveState());
    QMainWindow::closeEvent(event);
}

} // namespace tsc
