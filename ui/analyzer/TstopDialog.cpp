// SPDX-License-Identifier: MIT
#include "ui/analyzer/TstopDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringList>
#include <QVBoxLayout>
#include <algorithm>

#include "fit/Settings.h"

namespace tsc {

namespace {

// Records named in the dialog's sentence before "…": a file may hold
// hundreds.
constexpr std::size_t kNamedRecords = 12;

} // namespace

TTypedTstops ReadTstops(const QString& text, std::size_t records)
{
    TTypedTstops typed;
    static const QRegularExpression apart(QStringLiteral("[,;\\s]+"));
    const QStringList words = text.split(apart, Qt::SkipEmptyParts);
    for (const QString& word : words) {
        bool ok = false;
        const double T = word.toDouble(&ok);
        if (!ok) {
            typed.problem = TTstopDialog::tr("「%1」は温度 (K) ではありません").arg(word);
            return typed;
        }
        if (!kMethodTemperatureRange.Holds(T)) {
            typed.problem = TTstopDialog::tr("Tstop %1 K は %2 から %3 K の範囲の外です")
                                .arg(word)
                                .arg(kMethodTemperatureRange.least)
                                .arg(kMethodTemperatureRange.most);
            return typed;
        }
        typed.values.push_back(T);
    }
    if (typed.values.size() != records)
        typed.problem = TTstopDialog::tr("Tstop が %1 個、グロー曲線のレコードが %2 件です: レコードごとに 1 つずつ")
                            .arg(typed.values.size())
                            .arg(records);
    return typed;
}

TTstopDialog::TTstopDialog(const std::vector<int>& records, int background, const QString& text, QWidget* parent)
    : QDialog(parent), records_(records.size())
{
    setWindowTitle(tr("Tm–Tstop 解析"));
    QStringList numbers;
    for (std::size_t k = 0; k < std::min(records.size(), kNamedRecords); ++k)
        numbers << QString::number(records[k]);
    if (records.size() > kNamedRecords)
        numbers << QStringLiteral("…");
    QString said = tr("グロー曲線のレコード %1 件 (%2) それぞれの前の予備加熱温度 Tstop (K) を、レコードの順に"
                      "カンマで区切って入力してください。")
                       .arg(records.size())
                       .arg(numbers.join(QStringLiteral(", ")));
    if (background != 0)
        said += tr("バックグラウンドのレコード %1 は除き、各レコードから差し引きます。").arg(background);
    auto* explanation = new QLabel(said, this);
    explanation->setWordWrap(true);
    Tstops = new QLineEdit(text, this);
    Tstops->setPlaceholderText(QStringLiteral("300, 330, 360, …"));
    Tstops->setAccessibleName(tr("予備加熱温度 Tstop (K) のリスト"));
    Problem = new QLabel(this);
    Problem->setWordWrap(true);
    Problem->setStyleSheet(QStringLiteral("color: #b00000"));
    Problem->hide();
    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addWidget(Tstops);
    layout->addWidget(Problem);
    layout->addWidget(Buttons);
    connect(Buttons, &QDialogButtonBox::accepted, this, &TTstopDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &TTstopDialog::reject);
    setMinimumWidth(440);
}

void TTstopDialog::accept()
{
    const TTypedTstops typed = ReadTstops(Tstops->text(), records_);
    if (!typed.problem.isEmpty()) {
        Problem->setText(typed.problem);
        Problem->show();
        Tstops->setFocus();
        return;
    }
    values_ = typed.values;
    QDialog::accept();
}

} // namespace tsc
