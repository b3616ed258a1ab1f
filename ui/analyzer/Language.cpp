// SPDX-License-Identifier: MIT
#include "ui/analyzer/Language.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QSettings>
#include <QTranslator>

namespace tsc {

QString AnalyzerLanguage(const QString& setting, QLocale::Language system)
{
    if (setting == QLatin1String("ja") || setting == QLatin1String("en"))
        return setting;
    return system == QLocale::Japanese ? QStringLiteral("ja") : QStringLiteral("en");
}

QString SavedLanguage()
{
    return AnalyzerLanguage(QSettings().value(kLanguageSetting).toString(), QLocale::system().language());
}

void InstallLanguage(const QString& language)
{
    // Owned by the application: translators must outlive every window.
    if (language == QLatin1String("en")) {
        auto* english = new QTranslator(qApp);
        if (english->load(QStringLiteral(":/i18n/tsc-analyzer_en.qm")))
            QApplication::installTranslator(english);
        return;
    }
    // Qt's own texts (the file dialog, the message boxes' buttons) are
    // English unless their Japanese translation is loaded.
    auto* qt = new QTranslator(qApp);
    if (qt->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(qt);
}

} // namespace tsc
