// Wrapping Japanese messages between phrases, never inside a word.

#include "ui/uPhraseWrap.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// Every character one unit wide, so line widths are character counts.
int units(const QString& s)
{
    return int(s.size());
}

TEST(PhraseWrap, BreaksBetweenPhrases)
{
    const QString text = QStringLiteral("あなたがミシンで保存したQRコードの画像を指定して下さい。");
    const QStringList phrases = {
        QStringLiteral("あなたが"), QStringLiteral("ミシンで"), QStringLiteral("保存した"),
        QStringLiteral("QRコードの"), QStringLiteral("画像を"), QStringLiteral("指定して"),
        QStringLiteral("下さい。"),
    };
    // Lines are whole phrases, at every width from one that fits the
    // longest phrase up to the whole text.
    for (int w = 6; w <= int(text.size()); ++w) {
        SCOPED_TRACE(w);
        const QStringList lines = WrapPhrases(text, w, units);
        EXPECT_EQ(lines.join(QString()), text);
        int next = 0;
        for (const QString& line : lines) {
            EXPECT_LE(units(line), w);
            QString whole;
            while (whole.size() < line.size() && next < int(phrases.size()))
                whole += phrases[next++];
            EXPECT_EQ(line, whole) << "a line ends inside a phrase";
        }
    }
}

TEST(PhraseWrap, NeverInsideAWordOrBeforeClosingMarks)
{
    struct Case {
        const char* text;
        const char* word;  // never split
    };
    constexpr std::array<Case, 5> cases{{
        {"画像を指定して下さい。", "下さい。"},
        {"あつこ さん / ひだまり 村 で登録します。", "登録します。"},
        {"ちょっと待って下さい。", "ちょっと"},
        {"「マイデザイン」を作ります。", "「マイデザイン」を"},
        {"コーヒーを飲みます。", "コーヒーを"},
    }};
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text), word = QString::fromUtf8(c.word);
        const qsizetype at = text.indexOf(word);
        ASSERT_GE(at, 0);
        for (qsizetype i = at + 1; i < at + word.size(); ++i) {
            SCOPED_TRACE(c.text);
            EXPECT_FALSE(PhraseBreakBefore(text, i)) << "break before " << i;
        }
    }
}

TEST(PhraseWrap, SpacesPathsAndOverlongPhrases)
{
    // A space break drops the space.
    EXPECT_EQ(WrapPhrases(QStringLiteral("あつこ さん / ひだまり 村"), 8, units),
              (QStringList{QStringLiteral("あつこ さん /"), QStringLiteral("ひだまり 村")}));
    // A path breaks after a separator.
    EXPECT_EQ(WrapPhrases(QStringLiteral("/home/ab/pictures/x.png"), 10, units),
              (QStringList{QStringLiteral("/home/ab/"), QStringLiteral("pictures/"), QStringLiteral("x.png")}));
    // A phrase wider than a line is cut between characters rather than lost.
    EXPECT_EQ(WrapPhrases(QStringLiteral("ABCDEFGHIJ"), 4, units),
              (QStringList{QStringLiteral("ABCD"), QStringLiteral("EFGH"), QStringLiteral("IJ")}));
    // Line feeds always break.
    EXPECT_EQ(WrapPhrases(QStringLiteral("一行目\n二行目"), 40, units),
              (QStringList{QStringLiteral("一行目"), QStringLiteral("二行目")}));
    EXPECT_EQ(WrapPhrases(QStringLiteral("短い"), 0, units), (QStringList{QStringLiteral("短"), QStringLiteral("い")}));
}

}  // namespace
