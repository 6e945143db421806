#pragma once
// The window's language: Japanese, as the program was written, or English
// from the translation built into the program. Qt's own texts (file dialogs,
// standard buttons) follow it.

#include <QtCore/QLocale>
#include <QtCore/QString>
#include <QtCore/QStringList>

inline const QString LanguageJapanese = QStringLiteral("ja");
inline const QString LanguageEnglish = QStringLiteral("en");

// The language a desktop speaks to its user: Japanese when its first user
// interface language is Japanese, English for every other.
[[nodiscard]] QString DesktopLanguage(const QStringList& uiLanguages = QLocale::system().uiLanguages());
// The window's language: the player's choice ("ja" or "en", the settings
// value Language), or the desktop's when there is none.
[[nodiscard]] QString WindowLanguage(const QString& choice, const QStringList& uiLanguages = QLocale::system().uiLanguages());

// Installs the texts of a language ("ja" or "en") into the application,
// removing those of the other: the window's English translation, or Qt's
// Japanese texts from the system's Qt translations. False when what the
// language needs cannot be loaded (the texts then stay in Japanese, or in
// Qt's English). The window sends itself LanguageChange through Qt.
bool LanguageInstall(const QString& language);
// The language last installed; Japanese before any.
[[nodiscard]] QString LanguageInstalled();
