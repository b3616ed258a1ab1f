// SPDX-License-Identifier: MIT
#include "Unit1.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <exception>
#include <limits>
#include <optional>
#include <string>

#include "Application.h"
#include "Chart.h"
#include "Form1Operations.h"
#include "LocaleSeparator.h"
#include "WindowCommands.h"
#include "TscErrors.h"
#include "ui_Unit1.h"

TForm1* Form1 = nullptr;

TForm1::TForm1(QWidget* parent) : QWidget(parent), ui_(std::make_unique<Ui::TForm1>())
{
    ui_->setupUi(this);
    Memo1 = ui_->Memo1;
    Button1 = ui_->Button1;
    Button2 = ui_->Button2;
    Button3 = ui_->Button3;
    Edit1 = ui_->Edit1;
    Edit2 = ui_->Edit2;
    Edit3 = ui_->Edit3;
    Edit4 = ui_->Edit4;
    Edit5 = ui_->Edit5;
    Edit6 = ui_->Edit6;
    Label1 = ui_->Label1;
    Label2 = ui_->Label2;
    Label3 = ui_->Label3;
    Label4 = ui_->Label4;
    Label5 = ui_->Label5;
    Label6 = ui_->Label6;
    Edit7 = ui_->Edit7;
    Edit8 = ui_->Edit8;
    Label7 = ui_->Label7;
    Label8 = ui_->Label8;
    Edit9 = ui_->Edit9;
    Edit10 = ui_->Edit10;
    Label9 = ui_->Label9;
    Label10 = ui_->Label10;
    Chart1 = ui_->Chart1;
    Series1 = Chart1->AddSeries();
    Label11 = ui_->Label11;
    Label12 = ui_->Label12;
    Label13 = ui_->Label13;
    Label14 = ui_->Label14;
    Label15 = ui_->Label15;
    Label16 = ui_->Label16;
    Label18 = ui_->Label18;
    Label19 = ui_->Label19;
    Label20 = ui_->Label20;
    Label21 = ui_->Label21;
    Label17 = ui_->Label17;
    Label22 = ui_->Label22;
    Label23 = ui_->Label23;
    Label24 = ui_->Label24;

    ApplyFontsAndColours();
    Memo1->setFocus();

    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
}

TForm1::~TForm1() = default;

// Pixel heights and colours that a Designer form cannot hold.
void TForm1::ApplyFontsAndColours()
{
    setFont(WindowFont(kGothicFamily, 13));
    for (QPushButton* button : {Button1, Button2, Button3})
        button->setFont(WindowFont(kGothicFamily, 15));
    for (QLabel* credit : {Label17, Label22, Label23, Label24}) {
        QFont font = WindowFont(kGothicFamily, 19);
        font.setItalic(true);
        credit->setFont(font);
    }

    // Edits and the log take the system's tooltip background colour.
    const QColor infoBk = QApplication::palette().color(QPalette::ToolTipBase);
    for (QWidget* w : std::initializer_list<QWidget*>{Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8, Edit9,
                                                      Edit10, Memo1}) {
        QPalette palette = w->palette();
        palette.setColor(QPalette::Base, infoBk);
        w->setPalette(palette);
    }
    // Fields take any length of text, as the form's own edits do.
    for (QLineEdit* edit : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8, Edit9, Edit10})
        edit->setMaxLength(std::numeric_limits<int>::max());
    // Single-line edits are as tall as the font's pixel height plus 8.
    for (QLineEdit* edit : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8, Edit9, Edit10})
        edit->setFixedHeight(edit->font().pixelSize() + 8);

    // Labels take the size of their captions, on the window colour.
    for (QLabel* label : findChildren<QLabel*>()) {
        label->setAutoFillBackground(true);
        label->adjustSize();
    }
    // Label15 has no caption; Label21 stands over it.
    Label15->resize(Label15->width(), Label21->height());
}

void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (placed_)
        return;
    placed_ = true;
    // The stored outer size includes the frame, known only once shown.
    const QSize frame = frameGeometry().size() - geometry().size();
    resize(788 - frame.width(), 639 - frame.height());
    move(201, 117);
}

void TForm1::Button1Click()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::optional<std::string> failure;
    {
        TForm1Operations operations(*this);
        try {
            CalculateCommand(operations, LocaleDecimalSeparator(), kMaxWindowSamples);
        } catch (const Exception& e) {
            failure = e.Message();
        } catch (const std::exception& e) {
            failure = e.what(); // out of memory, for one
        }
    } // the samples before a failure are on screen before the report
    QApplication::restoreOverrideCursor();
    if (failure)
        ShowExceptionReport(this, *failure);
}

void TForm1::Button2Click()
{
    TForm1Operations operations(*this);
    ClearCommand(operations);
}

void TForm1::Button3Click()
{
    TForm1Operations operations(*this);
    ExitCommand(operations);
}
