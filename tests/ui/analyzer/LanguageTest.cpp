// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QMenu>
#include <QRegularExpression>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QTranslator>

#include "tests/ui/analyzer/AnalyzerFixture.h"
#include "ui/analyzer/FitChart.h"
#include "ui/analyzer/Language.h"

namespace tsc {
namespace {

using namespace analyzer_fixture;

TEST(AnalyzerLanguage, TheSettingChoosesElseTheSystem)
{
    struct TCase {
        const char* setting;
        QLocale::Language system;
        const char* language;
    };
    for (const TCase& c : {TCase{"", QLocale::Japanese, "ja"}, TCase{"", QLocale::German, "en"},
                           TCase{"system", QLocale::Japanese, "ja"}, TCase{"system", QLocale::English, "en"},
                           TCase{"ja", QLocale::English, "ja"}, TCase{"en", QLocale::Japanese, "en"},
                           TCase{"klingon", QLocale::Japanese, "ja"}, TCase{"JA", QLocale::French, "en"}})
        EXPECT_EQ(AnalyzerLanguage(QString::fromLatin1(c.setting), c.system), QString::fromLatin1(c.language))
            << c.setting << ' ' << c.system;
}

// The choice is saved for the next start; the menu shows the saved one.
TEST(AnalyzerLanguage, TheMenuSavesTheChoice)
{
    QSettings().remove(kLanguageSetting);
    {
        TAnalyzerWindow window;
        auto* system = window.findChild<QAction*>(QStringLiteral("LanguageSystemAction"));
        auto* english = window.findChild<QAction*>(QStringLiteral("LanguageEnglishAction"));
        auto* japanese = window.findChild<QAction*>(QStringLiteral("LanguageJapaneseAction"));
        ASSERT_TRUE(system && english && japanese);
        EXPECT_TRUE(system->isChecked());
        english->trigger();
        EXPECT_EQ(QSettings().value(kLanguageSetting).toString(), QStringLiteral("en"));
        EXPECT_TRUE(english->isChecked());
        EXPECT_FALSE(system->isChecked());
        EXPECT_FALSE(window.statusBar()->currentMessage().isEmpty());
    }
    {
        TAnalyzerWindow window;
        EXPECT_TRUE(window.findChild<QAction*>(QStringLiteral("LanguageEnglishAction"))->isChecked());
        window.findChild<QAction*>(QStringLiteral("LanguageJapaneseAction"))->trigger();
        EXPECT_EQ(SavedLanguage(), QStringLiteral("ja"));
    }
    QSettings().remove(kLanguageSetting);
}

// Every text the window shows a user: captions, menus, tooltips, headers,
// combo items, status and the chart's own words.
QStringList ShownTexts(const TAnalyzerWindow& window)
{
    QStringList texts{window.statusBar()->currentMessage()};
    const TFitWords& words = window.Controls().Chart->Words();
    texts << words.measured << words.fit << words.peak << words.background << words.residual;
    for (const QAction* a : window.findChildren<QAction*>())
        texts << a->text() << a->toolTip();
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        texts << w->toolTip() << w->accessibleName();
        if (const auto* label = qobject_cast<const QLabel*>(w))
            texts << label->text();
        if (const auto* button = qobject_cast<const QAbstractButton*>(w))
            texts << button->text();
        if (const auto* menu = qobject_cast<const QMenu*>(w))
            texts << menu->title();
        if (const auto* group = qobject_cast<const QGroupBox*>(w))
            texts << group->title();
        if (const auto* combo = qobject_cast<const QComboBox*>(w))
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i) << combo->itemData(i, Qt::ToolTipRole).toString();
        if (const auto* tabs = qobject_cast<const QTabWidget*>(w))
            for (int i = 0; i < tabs->count(); ++i)
                texts << tabs->tabText(i) << tabs->tabToolTip(i);
        if (const auto* view = qobject_cast<const QAbstractItemView*>(w); view && view->model())
            for (int c = 0; c < view->model()->columnCount(); ++c)
                for (int role : {Qt::DisplayRole, Qt::ToolTipRole})
                    texts << view->model()->headerData(c, Qt::Horizontal, role).toString();
    }
    return texts;
}

// A fitted curve's window in each language: in Japanese no English word is
// left (names of formats, units and keys aside, and Qt's own texts with
// Qt's translation, as the program loads it), in English no Japanese
// character (but the language menu's own "日本語").  The fit's own sentences
// (why the count, notes, warnings) included.
TEST(AnalyzerLanguage, EveryCaptionInOneLanguage)
{
    QTemporaryDir folder;
    const QString file = WriteThreePeaks(folder);
    const QRegularExpression englishWord(QStringLiteral("[A-Za-z]{3,}"));
    // Format names, keys and symbols; the method named after its authors.
    const QStringList allowed = {"FOM",     "BIC",  "CSV",   "PNG",   "SVG",     "PDF",      "TSC",    "BIN", "BINX",
                                 "XSYG",    "Ctrl", "Shift", "Esc",   "English", "Language", "Vt",     "Im",  "chi",
                                 "Poisson", "OSL",  "IRSL",  "Tstop", "TSDC",    "Bucci",    "Fieschi"};
    const QRegularExpression japanese(QStringLiteral("[\\x{3040}-\\x{30ff}\\x{4e00}-\\x{9fff}]"));
    for (const bool english : {false, true}) {
        QTranslator translator;
        if (english)
            ASSERT_TRUE(translator.load(QStringLiteral(":/i18n/tsc-analyzer_en.qm")));
        else
            ASSERT_TRUE(
                translator.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
        QApplication::installTranslator(&translator);
        {
            TAnalyzerWindow window;
            window.OpenFile(file);
            ASSERT_TRUE(WaitForFit(window));
            ASSERT_TRUE(window.Result());
            ASSERT_FALSE(window.Result()->countDecision.empty());
            for (QString text : ShownTexts(window)) {
                // File names (the recent files, the title) are the user's own,
                // quoted names the export's.
                text.remove(QRegularExpression(QStringLiteral("/\\S+|\\S+\\.(csv|binx|bin|xsyg)|\"[^\"]*\"")));
                if (english) {
                    EXPECT_FALSE(text.remove(QStringLiteral("日本語")).contains(japanese)) << text.toStdString();
                    continue;
                }
                for (auto words = englishWord.globalMatch(text); words.hasNext();) {
                    const QString word = words.next().captured();
                    EXPECT_TRUE(allowed.contains(word)) << word.toStdString() << " in: " << text.toStdString();
                }
            }
        }
        QApplication::removeTranslator(&translator);
    }
}

} // namespace
} // namespace tsc
