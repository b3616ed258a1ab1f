// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>
#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TChart;
class TFastLineSeries;

namespace Ui {
class TForm1;
}

// The main window.  Its layout lives in Unit1.ui; the three slots only run
// the commands on this window's controls.
class TForm1 : public QWidget {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The controls, in the order of the stored layout's declarations.
    QPlainTextEdit* Memo1;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QLineEdit* Edit3;
    QLineEdit* Edit4;
    QLineEdit* Edit5;
    QLineEdit* Edit6;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    QLineEdit* Edit7;
    QLineEdit* Edit8;
    QLabel* Label7;
    QLabel* Label8;
    QLineEdit* Edit9;
    QLineEdit* Edit10;
    QLabel* Label9;
    QLabel* Label10;
    TChart* Chart1;
    TFastLineSeries* Series1;
    QLabel* Label11;
    QLabel* Label12;
    QLabel* Label13;
    QLabel* Label14;
    QLabel* Label15;
    QLabel* Label16;
    QLabel* Label18;
    QLabel* Label19;
    QLabel* Label20;
    QLabel* Label21;
    QLabel* Label17;
    QLabel* Label22;
    QLabel* Label23;
    QLabel* Label24;

public slots:
    void Button1Click(); // Calculate
    void Button2Click(); // Clear
    void Button3Click(); // Exit

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ApplyFontsAndColours();

    std::unique_ptr<Ui::TForm1> ui_;
    bool placed_ = false;
};

// The main window, once start-up has created it.
extern TForm1* Form1;
