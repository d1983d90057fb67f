#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>

// Which parts of a composer text are words to check, and which of them to mark, apart from any dictionary.
namespace Spelling {

struct Range {
    int start = 0;
    int length = 0;
    int end() const { return start + length; }
    bool operator==(const Range&) const = default;
};

// The words of a text that a dictionary can judge: runs of letters, with an apostrophe inside a word
// ("don't") kept. Hyphens split compounds into their parts. Left out: words with digits ("3rd", "a1b2"),
// capitals only ("SKEV", "OK"), single letters, and whole addresses (anything around "@", "://" or "www.").
QList<Range> words(QStringView text);

// The words of `text` to underline: every word `isCorrect` rejects, except the one ending at `typingAt`
// (the member is still typing it); -1 when nobody types.
QList<Range> misspelt(QStringView text, const std::function<bool(const QString&)>& isCorrect,
                      int typingAt = -1);

// The word that holds `position` (a word's end counts as inside it); length 0 when there is none.
Range wordAt(QStringView text, int position);

// The dictionary to use: the first wanted language that has one (exactly, then by its language alone, then
// any country's variant of that language), else British, then American, then any English. Tags are in
// Enchant's form ("en_GB"); wanted ones may use "-" ("en-GB"). Empty when nothing fits.
QString chooseDictionary(const QStringList& wanted, const QStringList& available);

} // namespace Spelling
