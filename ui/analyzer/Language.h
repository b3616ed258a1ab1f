// SPDX-License-Identifier: MIT
#pragma once

#include <QLocale>
#include <QString>

namespace tsc {

// The analyzer speaks Japanese (its own captions) or English (their
// translation).  The setting "ja" or "en" chooses; "system" (or none, or
// anything else) follows the system: Japanese on a Japanese system, English
// elsewhere.
QString AnalyzerLanguage(const QString& setting, QLocale::Language system);

// The setting as saved ("system", "ja", "en") and the language it gives now.
inline constexpr const char* kLanguageSetting = "language";
QString SavedLanguage();

// Puts the application into `language` ("ja" or "en"): the analyzer's
// English captions for "en", Qt's own dialogs and buttons in that language
// where Qt has them.  Once, before the first window.
void InstallLanguage(const QString& language);

} // namespace tsc
