// The window's English: every text the window can show has a finished
// translation that keeps the text's placeholders, and the language follows
// the desktop unless the player chose one.

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QXmlStreamReader>

#include <array>
#include <set>

#include "app/uLanguage.h"

namespace {

// Checks the window's translations in two independent tests. The first runs lupdate over the
// sources on a copy of the translation file, has readTs turn the result into a list of TMessage,
// and puts every entry through the checks of type, placeholders and script. The second calls
// WindowLanguage directly with a table of desktop languages and player choices, and needs no
// files.
struct TMessage {
    QString context, source, type;
    QStringList translations;  // one, or the numerus forms
};

// A flat walk over the XML tokens that leans on document order: a name applies to the messages
// after it, and source, translation and numerusform fill the newest entry. A file that does not
// open gives an empty list, which the caller's size check turns into a failure.
std::vector<TMessage> readTs(const QString& file)
{
    std::vector<TMessage> out;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    QXmlStreamReader xml(&f);
    QString context;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            out.push_back({context, {}, {}, {}});
        } else if (xml.name() == QLatin1String("source") && !out.empty()) {
            out.back().source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation") && !out.empty()) {
            // A missing attribute reads as an empty string, which is what the test takes for a
            // finished translation.
            out.back().type = xml.attributes().value(QLatin1String("type")).toString();
            // Only one token is read here, as readElementText would raise an error on the child
            // elements of a plural message. Blank text before the first numerusform is passed
            // over, so that the forms alone are collected.
            if (xml.readNext() == QXmlStreamReader::Characters && !xml.text().trimmed().isEmpty())
                out.back().translations << xml.text().toString();
        } else if (xml.name() == QLatin1String("numerusform") && !out.empty()) {
            out.back().translations << xml.readElementText();
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return out;
}

std::multiset<QString> placeholders(const QString& text)
{
    // Order is free but counts matter: "%1 of %2" matches "%2: %1", while "%1 %1" does not match
    // "%1".
    std::multiset<QString> found;
    static const QRegularExpression marker(QStringLiteral("%[1-9n]"));
    for (auto it = marker.globalMatch(text); it.hasNext();)
        found.insert(it.next().captured());
    return found;
}

bool hasJapanese(const QString& text)
{
    // Covers CJK punctuation, hiragana, katakana, the common ideographs and the full-width and
    // half-width forms, so a full-width bracket left in the English is caught too.
    static const QRegularExpression japanese(QStringLiteral("[\\x{3000}-\\x{30FF}\\x{4E00}-\\x{9FFF}\\x{FF00}-\\x{FFEF}]"));
    return text.contains(japanese);
}

}  // namespace

// The translation file brought up to date from the sources, as
// `update_translations` would: a text added to the window without its
// English, or one whose English lost a placeholder, fails here.
TEST(Translations, EveryTextOfTheWindowHasItsEnglish)
{
    // lupdate rewrites the file it is given, so it works on a copy.
    QTemporaryDir dir;
    const QString ts = dir.filePath(QStringLiteral("zembrik_en.ts"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZEMBRIK_TS_FILE), ts));
    QStringList args = QString::fromUtf8(ZEMBRIK_TR_SOURCES).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    args << QStringLiteral("-source-language") << QStringLiteral("ja") << QStringLiteral("-target-language")
         << QStringLiteral("en") << QStringLiteral("-locations") << QStringLiteral("none") << QStringLiteral("-ts") << ts;
    QProcess lupdate;
    lupdate.start(QStringLiteral(ZEMBRIK_LUPDATE), args);
    ASSERT_TRUE(lupdate.waitForFinished(120000));
    ASSERT_EQ(lupdate.exitCode(), 0) << lupdate.readAllStandardError().toStdString();

    const std::vector<TMessage> messages = readTs(ts);
    // An empty list would let the loop below pass without checking anything.
    ASSERT_GT(messages.size(), 100u);
    for (const TMessage& m : messages) {
        SCOPED_TRACE((m.context + QStringLiteral(": ") + m.source).toStdString());
        // Neither unfinished (new, or changed in the source) nor vanished
        // (gone from the sources).
        EXPECT_TRUE(m.type.isEmpty()) << m.type.toStdString();
        ASSERT_FALSE(m.translations.isEmpty());
        for (const QString& t : m.translations) {
            EXPECT_FALSE(hasJapanese(t)) << t.toStdString();
            EXPECT_EQ(placeholders(t), placeholders(m.source)) << t.toStdString();
        }
    }
}

TEST(Translations, TheLanguageFollowsTheDesktopUnlessChosen)
{
    struct Case {
        const char* what;
        QStringList desktop;
        QString choice, language;
    };
    // The first desktop entry decides, so en-US before ja-JP gives English; a choice outside the
    // two languages, such as "de", falls back to the desktop.
    const std::array<Case, 8> cases = {{
        {"Japanese desktop", {QStringLiteral("ja-JP")}, {}, LanguageJapanese},
        {"Japanese, no country", {QStringLiteral("ja")}, {}, LanguageJapanese},
        {"English desktop", {QStringLiteral("en-US"), QStringLiteral("ja-JP")}, {}, LanguageEnglish},
        {"German desktop", {QStringLiteral("de-DE")}, {}, LanguageEnglish},
        {"no language at all", {}, {}, LanguageEnglish},
        {"English chosen on a Japanese desktop", {QStringLiteral("ja-JP")}, LanguageEnglish, LanguageEnglish},
        {"Japanese chosen on a French desktop", {QStringLiteral("fr-FR")}, LanguageJapanese, LanguageJapanese},
        {"an unknown choice", {QStringLiteral("ja-JP")}, QStringLiteral("de"), LanguageJapanese},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(WindowLanguage(c.choice, c.desktop), c.language);
    }
}
