/*
 * Splits composer text into word ranges in two passes. words() cuts the text at whitespace into
 * chunks and drops any chunk that looks like an address. wordsOfChunk then cuts each remaining
 * chunk into runs of word characters, keeping an apostrophe that stands between two letters.
 * worthChecking keeps only words with at least two letters, at least one letter that is not a
 * capital, and no digit. misspelt and wordAt both build on words(), while chooseDictionary maps
 * wanted locale tags to an available Enchant tag on its own.
 */
#include "shell/spelling.h"

namespace Spelling {

namespace {

bool isApostrophe(QChar c) {
    return c == u'\'' || c == u'\u2019';
}

// Letters, combining marks and digits make up a word; a surrogate pair counts as a letter, so a word in
// a script outside the basic plane stays whole.
bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c.isMark() || c.isSurrogate();
}

bool isAddress(QStringView chunk) {
    return chunk.contains(u'@') || chunk.contains(u"://") || chunk.startsWith(u"www.", Qt::CaseInsensitive);
}

// Whether a word is one a dictionary should judge.
bool worthChecking(QStringView word) {
    int letters = 0;
    bool lowerCase = false;
    for (QChar c : word) {
        // Digits are word characters, so "a1b2" is one word, and a single digit rejects it whole.
        if (c.isDigit()) return false;
        if (c.isLetter() || c.isSurrogate()) {
            ++letters;
            lowerCase = lowerCase || !c.isUpper();
        }
    }
    // "OK" has two letters but none in lower case, so it is skipped; "Ok" is checked.
    return letters >= 2 && lowerCase;
}

void wordsOfChunk(QStringView text, int from, int to, QList<Range>& out) {
    int i = from;
    while (i < to) {
        if (!isWordChar(text[i])) {
            ++i;
            continue;
        }
        const int start = i;
        while (i < to) {
            if (isWordChar(text[i])) {
                ++i;
            } else if (isApostrophe(text[i]) && i + 1 < to && text[i + 1].isLetter() &&
                       text[i - 1].isLetter()) {
                ++i;
            } else {
                break;
            }
        }
        if (worthChecking(text.mid(start, i - start))) out.append({start, i - start});
    }
}

QString enchantTag(QString tag) {
    // Qt writes "en-GB", while Enchant lists "en_GB".
    return tag.replace(u'-', u'_');
}

} // namespace

QList<Range> words(QStringView text) {
    QList<Range> out;
    const int size = int(text.size());
    int i = 0;
    while (i < size) {
        if (text[i].isSpace()) {
            ++i;
            continue;
        }
        const int start = i;
        while (i < size && !text[i].isSpace())
            ++i;
        if (!isAddress(text.mid(start, i - start))) wordsOfChunk(text, start, i, out);
    }
    return out;
}

QList<Range> misspelt(QStringView text, const std::function<bool(const QString&)>& isCorrect, int typingAt) {
    QList<Range> out;
    for (const Range& word : words(text)) {
        // Word ends are at least 2, so a typingAt of -1 skips nothing.
        if (word.end() == typingAt) continue;
        if (!isCorrect(text.mid(word.start, word.length).toString())) out.append(word);
    }
    return out;
}

Range wordAt(QStringView text, int position) {
    for (const Range& word : words(text)) {
        // Ends count as inside, so position 5 in "hello world" gives "hello" (0, 5); a position in
        // whitespace gives (position, 0).
        if (word.start <= position && position <= word.end()) return word;
    }
    return {position, 0};
}

QString chooseDictionary(const QStringList& wanted, const QStringList& available) {
    QStringList tags;
    for (const QString& w : wanted)
        tags.append(enchantTag(w));
    for (const QString& tag : tags) {
        if (available.contains(tag)) return tag;
    }
    QStringList sorted = available;
    sorted.sort();
    // Each wanted language is tried in full before the next one. For example, "de-AT" with only
    // de_CH and de_DE available gives de_CH, the first in sorted order; the locale names C and
    // POSIX are passed over.
    for (const QString& tag : tags) {
        const QString language = tag.section(u'_', 0, 0);
        if (language.isEmpty() || language == u"C" || language == u"POSIX") continue;
        if (available.contains(language)) return language;
        for (const QString& candidate : sorted) {
            if (candidate.startsWith(language + u'_')) return candidate;
        }
    }
    // English is the last resort, preferring en_GB, then en_US, then plain en, then any other en_
    // variant in sorted order.
    for (const QString& english : {QStringLiteral("en_GB"), QStringLiteral("en_US"), QStringLiteral("en")}) {
        if (available.contains(english)) return english;
    }
    for (const QString& candidate : sorted) {
        if (candidate.startsWith(u"en_")) return candidate;
    }
    return QString();
}

} // namespace Spelling
