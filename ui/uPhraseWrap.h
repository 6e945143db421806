#pragma once
// Line breaking for short Japanese messages. Japanese runs on without spaces,
// and Qt's own wrapping breaks between any two characters, which can cut a
// word such as "下さい" in half. Here a line breaks only between phrases: at
// spaces, after punctuation, after the kana ending of a phrase where the next
// word begins (a kanji, katakana or Latin letter), and after a path's
// separator. A phrase longer than a whole line is broken between characters,
// as a last resort.

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

// True when a line may break before text[i] (0 < i < text.size()).
[[nodiscard]] bool PhraseBreakBefore(const QString& text, qsizetype i);

// Splits text into lines no wider than maxWidth by width(), breaking only
// where PhraseBreakBefore allows and at every "\n". Spaces at a break are
// dropped. Never returns an empty list for a non-empty text.
[[nodiscard]] QStringList WrapPhrases(const QString& text, int maxWidth,
                                      const std::function<int(const QString&)>& width);
