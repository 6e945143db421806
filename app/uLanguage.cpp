/*
 * Keeps at most one translator of its own in the application: the window's English one or Qt's
 * Japanese one. LanguageInstall removes the other before it loads, and a null pointer marks a
 * translator that is not installed.
 */
#include "app/uLanguage.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLibraryInfo>
#include <QtCore/QTranslator>

namespace {

QString installed = LanguageJapanese;
QTranslator* windowEnglish = nullptr;
QTranslator* qtJapanese = nullptr;

void removeTranslator(QTranslator*& t)
{
    if (!t)
        return;
    QCoreApplication::removeTranslator(t);
    delete t;
    t = nullptr;
}

// The slot is filled only after loading and installing both worked, so a repeated call returns at
// once and a failed one can be tried again.
bool installTranslator(QTranslator*& slot, const QString& name, const QString& folder)
{
    if (slot)
        return true;
    auto* t = new QTranslator;
    if (!t->load(name, folder) || !QCoreApplication::installTranslator(t)) {
        delete t;
        return false;
    }
    slot = t;
    return true;
}

}  // namespace

QString DesktopLanguage(const QStringList& uiLanguages)
{
    return !uiLanguages.isEmpty() && QLocale(uiLanguages.constFirst()).language() == QLocale::Japanese
               ? LanguageJapanese
               : LanguageEnglish;
}

QString WindowLanguage(const QString& choice, const QStringList& uiLanguages)
{
    return choice == LanguageJapanese || choice == LanguageEnglish ? choice : DesktopLanguage(uiLanguages);
}

bool LanguageInstall(const QString& language)
{
    // Set before loading, so LanguageInstalled names this language even when false is returned.
    installed = language == LanguageEnglish ? LanguageEnglish : LanguageJapanese;
    if (installed == LanguageEnglish) {
        // Qt speaks English by itself.
        removeTranslator(qtJapanese);
        return installTranslator(windowEnglish, QStringLiteral("zembrik_en"), QStringLiteral(":/i18n"));
    }
    removeTranslator(windowEnglish);
    return installTranslator(qtJapanese, QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

QString LanguageInstalled()
{
    return installed;
}
