#include "ui/uPhraseWrap.h"

namespace {

bool isHiragana(QChar c)
{
    return c.unicode() >= 0x3041 && c.unicode() <= 0x309F;
}

bool isSpace(QChar c)
{
    return c == QLatin1Char(' ') || c.unicode() == 0x3000 || c.unicode() == 0x200B;
}

// Characters that must not begin a line: closing punctuation, the prolonged
// sound mark, small kana and the iteration marks (JIS X 4051's rules).
bool noBreakBefore(QChar c)
{
    static const QString chars =
        QStringLiteral("、。，．,.:;!?！？：；)）]］}｝」』】〉》〕ーぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ々ゝゞヽヾ・…");
    return chars.contains(c);
}

// Characters that must not end a line: opening brackets.
bool noBreakAfter(QChar c)
{
    static const QString chars = QStringLiteral("(（[［{｛「『【〈《〔");
    return chars.contains(c);
}

bool endsSentencePart(QChar c)
{
    static const QString chars = QStringLiteral("、。，！？!?");
    return chars.contains(c);
}

bool closingBracket(QChar c)
{
    static const QString chars = QStringLiteral(")）]］}｝」』】〉》〕");
    return chars.contains(c);
}

QString trimmedRight(QString s)
{
    while (!s.isEmpty() && isSpace(s.back()))
        s.chop(1);
    return s;
}

QString trimmedLeft(const QString& s)
{
    qsizetype i = 0;
    while (i < s.size() && isSpace(s[i]))
        ++i;
    return s.mid(i);
}

// Breaks one phrase wider than a line between characters (keeping surrogate
// pairs whole); the last piece is returned to carry on the line.
QString splitLong(QString phrase, int maxWidth, const std::function<int(const QString&)>& width, QStringList& lines)
{
    auto charEnd = [&phrase](qsizetype i) {
        return i + (phrase[i].isHighSurrogate() && i + 1 < phrase.size() ? 2 : 1);
    };
    while (width(phrase) > maxWidth) {
        // The longest head that fits, at least one character.
        qsizetype n = charEnd(0);
        while (n < phrase.size()) {
            const qsizetype next = charEnd(n);
            if (width(phrase.left(next)) > maxWidth)
                break;
            n = next;
        }
        if (n >= phrase.size())
            break;
        lines << phrase.left(n);
        phrase = phrase.mid(n);
    }
    return phrase;
}

void wrapParagraph(const QString& text, int maxWidth, const std::function<int(const QString&)>& width,
                   QStringList& lines)
{
    // Phrases: the text cut at every allowed break.
    QStringList phrases;
    qsizetype start = 0;
    for (qsizetype i = 1; i < text.size(); ++i)
        if (PhraseBreakBefore(text, i)) {
            phrases << text.mid(start, i - start);
            start = i;
        }
    phrases << text.mid(start);

    QString line;
    for (const QString& phrase : phrases) {
        const QString candidate = line + phrase;
        if (line.isEmpty() || width(trimmedRight(candidate)) <= maxWidth) {
            line = candidate;
        } else {
            lines << trimmedRight(line);
            line = trimmedLeft(phrase);
        }
        if (width(trimmedRight(line)) > maxWidth)
            line = splitLong(line, maxWidth, width, lines);
    }
    lines << trimmedRight(line);
}

}  // namespace

bool PhraseBreakBefore(const QString& text, qsizetype i)
{
    if (i <= 0 || i >= text.size())
        return false;
    const QChar a = text[i - 1], b = text[i];
    if (b.isLowSurrogate() || noBreakAfter(a))
        return false;
    if (isSpace(a))
        return !isSpace(b);
    if (noBreakBefore(b) || isSpace(b))
        return false;
    if (endsSentencePart(a))
        return true;
    // "「マイデザイン」を" is one phrase: its particle stays with it.
    if (closingBracket(a))
        return !isHiragana(b);
    // A path breaks after its separators.
    if (a == QLatin1Char('/') || a == QLatin1Char('\\'))
        return b != QLatin1Char('/') && b != QLatin1Char('\\');
    // The kana ending of a phrase, then a new word: "画像を|開けません".
    return isHiragana(a) && !isHiragana(b) && !b.isPunct();
}

QStringList WrapPhrases(const QString& text, int maxWidth, const std::function<int(const QString&)>& width)
{
    QStringList lines;
    for (const QString& paragraph : text.split(QLatin1Char('\n')))
        wrapParagraph(paragraph, maxWidth, width, lines);
    return lines;
}
