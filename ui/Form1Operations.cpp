// SPDX-License-Identifier: MIT
#include "Form1Operations.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>

#include "Chart.h"
#include "Unit1.h"

std::string TForm1Operations::ReadInputText(int editNumber)
{
    QLineEdit* const edits[] = {form_.Edit1, form_.Edit2, form_.Edit3, form_.Edit4,
                                form_.Edit5, form_.Edit6, form_.Edit7, form_.Edit8};
    return edits[editNumber - 1]->text().toStdString();
}

void TForm1Operations::SetResultText(int editNumber, const std::string& text)
{
    (editNumber == kImaxEdit ? imax_ : tmax_) = text;
}

void TForm1Operations::SetLogText(const std::string& text)
{
    logReplacement_ = text;
    appendedLines_.clear();
}

void TForm1Operations::AppendLogLine(const std::string& line)
{
    appendedLines_ += line;
    appendedLines_ += '\n';
}

void TForm1Operations::AddChartPoint(double x, double y) { points_.push_back({x, y}); }

void TForm1Operations::ClearChartSeries()
{
    clearSeries_ = true;
    points_.clear();
}

void TForm1Operations::CloseMainWindow()
{
    Flush();
    form_.close();
}

void TForm1Operations::Flush()
{
    // A new text shows from its start, as a field of the form does.
    if (imax_) {
        form_.Edit9->setText(QString::fromStdString(*imax_));
        form_.Edit9->setCursorPosition(0);
    }
    if (tmax_) {
        form_.Edit10->setText(QString::fromStdString(*tmax_));
        form_.Edit10->setCursorPosition(0);
    }
    imax_.reset();
    tmax_.reset();

    if (logReplacement_)
        form_.Memo1->setPlainText(QString::fromStdString(*logReplacement_));
    if (!appendedLines_.empty()) {
        appendedLines_.pop_back(); // the log's last line has no break after it
        QString lines = QString::fromStdString(appendedLines_);
        if (form_.Memo1->document()->isEmpty())
            form_.Memo1->setPlainText(lines);
        else
            form_.Memo1->appendPlainText(lines);
        form_.Memo1->moveCursor(QTextCursor::End);
        form_.Memo1->ensureCursorVisible();
    }
    logReplacement_.reset();
    appendedLines_.clear();

    if (clearSeries_ || !points_.empty()) {
        if (clearSeries_)
            form_.Chart1->Series(0)->Clear();
        form_.Chart1->Series(0)->AddPoints(points_);
        form_.Chart1->Invalidate();
    }
    clearSeries_ = false;
    points_.clear();
}
