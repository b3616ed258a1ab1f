// SPDX-License-Identifier: MIT
#include <QClipboard>
#include <QTest>

#include "Application.h"
#include "FormFixture.h"
#include "NumberText.h"
#include "WindowCommands.h"

namespace {

TEST_F(FormTest, AMegabytePastedIntoAFieldIsReportedInAUsableBox)
{
    const QString huge(1 << 20, QLatin1Char('7'));
    QApplication::clipboard()->setText(huge + "x");
    form->Edit2->selectAll();
    form->Edit2->paste();
    ASSERT_EQ(form->Edit2->text().size(), huge.size() + 1);

    const TReport report = Calculate();
    ASSERT_TRUE(report.shown);
    EXPECT_LE(report.text.size(), kReportLength);
    EXPECT_TRUE(report.text.startsWith("'7777"));
    EXPECT_TRUE(report.text.endsWith(QStringLiteral("7x' は浮動小数点数ではありません.")));
    EXPECT_EQ(LogLines(), 0);

    // The message itself keeps the whole text.
    try {
        ReadNumber(form->Edit2->text().toStdString(), ".");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message().size(), huge.size() + 3 + std::string(" は浮動小数点数ではありません").size());
    }
}

TEST(ElideMiddle, KeepsBothEnds)
{
    EXPECT_EQ(ElideMiddle("short", 10), "short");
    EXPECT_EQ(ElideMiddle("abcdefghijkl", 5), QStringLiteral("ab…kl"));
}

TEST_F(FormTest, AThousandCalculateAndClearCyclesLeaveTheWindowAsNew)
{
    for (int i = 0; i < 1000; ++i) {
        form->Button1->click();
        form->Button2->click();
    }
    EXPECT_EQ(LogLines(), 0);
    EXPECT_EQ(Points(), 0u);
    EXPECT_FALSE(Calculate().shown);
    EXPECT_EQ(Points(), 201u);
}

bool IsNumberText(const QString& line)
{
    if (line == "INF" || line == "-INF" || line == "NAN" || line.isEmpty())
        return true;
    try {
        ReadNumber(line.toStdString(), ".");
        return true;
    } catch (const Exception&) {
        return false;
    }
}

// Negative inputs: every output stays readable, nothing hangs.
TEST_F(FormTest, NegativeInputsGiveReadableOutputs)
{
    struct TCase {
        const char* edit1;
        const char* edit2;
        const char* edit6;
        const char* edit7;
        const char* edit4;
        const char* edit5;
        const char* report;       // empty: no report
        const char* firstCurrent; // first log line
    };
    const TCase cases[] = {
        // exp(-E/kT) above the double range: INF, carried on without a report.
        {"-20", "1e8", "2", "50", "200", "210", "", "INF"},
        // A negative Vt: negative currents, never a peak.
        {"0.8", "-1e8", "2", "50", "200", "210", "", "-1.12952379979001E-11"},
        // A negative B: the escape term grows the current.
        {"0.5", "1e8", "-2", "50", "200", "260", "", nullptr},
        // A negative n: the integral term changes sign.
        {"0.8", "1e8", "2", "-50", "200", "400", "", "1.12952379979001E-11"},
        // Below 0 K the run reaches 0 K and fails there.
        {"0.8", "1e8", "2", "50", "-3", "3", "0 による浮動小数点数除算.", nullptr},
    };
    for (const TCase& c : cases) {
        form->Button2->click();
        form->Edit1->setText(c.edit1);
        form->Edit2->setText(c.edit2);
        form->Edit6->setText(c.edit6);
        form->Edit7->setText(c.edit7);
        form->Edit4->setText(c.edit4);
        form->Edit5->setText(c.edit5);
        const TReport report = Calculate();
        SCOPED_TRACE(std::string("Et ") + c.edit1 + " Vt " + c.edit2 + " B " + c.edit6 + " n " + c.edit7);
        EXPECT_EQ(report.text, QString::fromUtf8(c.report));
        if (c.firstCurrent != nullptr) {
            EXPECT_EQ(Log().front(), c.firstCurrent);
        }
        for (const QString& line : Log()) {
            EXPECT_TRUE(IsNumberText(line)) << line.toStdString();
        }
        EXPECT_FALSE(form->Chart1->grab().isNull());
    }
}

} // namespace
