// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>
#include <QString>
#include <vector>

class QDialogButtonBox;
class QLabel;
class QLineEdit;

namespace tsc {

// The preheat temperatures typed for the Tm-Tstop method: kelvins with a
// decimal point, apart by commas, semicolons or spaces, one per record.
// `problem` says what is wrong (a word that is no temperature, one outside
// kMethodTemperatureRange, a count that is not the records'); empty when
// the values can be used.
struct TTypedTstops {
    std::vector<double> values;
    QString problem;
};
TTypedTstops ReadTstops(const QString& text, std::size_t records);

// Asks for the Tstop (K) before each of a reader file's glow records, in
// their order, on one line.  OK with text that cannot be used says why in
// the dialog and leaves it open with the text as typed.
class TTstopDialog : public QDialog {
    Q_OBJECT

public:
    // `records`: the records' numbers in file order; `background`: the
    // record left out as the measured background (0: none); `text`: what
    // was typed the last time.
    TTstopDialog(const std::vector<int>& records, int background, const QString& text, QWidget* parent = nullptr);
    const std::vector<double>& Values() const { return values_; } // after OK
    void accept() override;

    QLineEdit* Tstops;
    QLabel* Problem; // why OK was refused
    QDialogButtonBox* Buttons;

private:
    std::size_t records_;
    std::vector<double> values_;
};

} // namespace tsc
