// Which words of a composer text a dictionary judges, which get marked, and which dictionary is used.
#include "shell/spelling.h"

#include <QTest>

// Each X_data slot builds a table of named rows, and the matching X slot fetches one row at a time
// and compares the result against it.
class TestSpelling : public QObject {
    Q_OBJECT
private slots:
    void findsWords_data();
    void findsWords();
    void marksRejectedWordsExceptTheOneBeingTyped_data();
    void marksRejectedWordsExceptTheOneBeingTyped();
    void findsWordAtPosition_data();
    void findsWordAtPosition();
    void choosesDictionary_data();
    void choosesDictionary();
};

namespace {

// Turns ranges back into the substrings they cover, so a failing comparison prints words instead
// of offsets. An empty range list gives an empty list.
QStringList texts(const QString& text, const QList<Spelling::Range>& ranges) {
    QStringList out;
    for (const Spelling::Range& r : ranges)
        out.append(text.mid(r.start, r.length));
    return out;
}

} // namespace

void TestSpelling::findsWords_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("words");
    // words() only finds words and does not judge them, so the misspelt "tset" comes through. The
    // full stop after it is left off.
    QTest::newRow("plain sentence") << "This is a tset." << QStringList{"This", "is", "tset"};
    // Both the straight and the typographic apostrophe stay inside a word.
    QTest::newRow("apostrophe inside a word") << "don't won’t" << QStringList{"don't", "won’t"};
    // Quote marks around a word, straight or typographic, are not part of it.
    QTest::newRow("quotes around a word") << "'quoted' ‘word’" << QStringList{"quoted", "word"};
    // A hyphen splits a word into two separate words.
    QTest::newRow("hyphenated parts") << "well-known" << QStringList{"well", "known"};
    // A single digit anywhere leaves out the whole token, not just the digit.
    QTest::newRow("digits leave the word out") << "3rd a1b2 2024 x86" << QStringList{};
    // A token made only of capitals is skipped. "Skev" has lower-case letters, so it is kept.
    QTest::newRow("capitals only are names") << "SKEV OK Skev" << QStringList{"Skev"};
    // One-letter tokens are never returned, not even "I".
    QTest::newRow("single letters") << "I a x" << QStringList{};
    // Web addresses and mail addresses are skipped whole, so none of their pieces show up as
    // words.
    QTest::newRow("addresses stay whole")
        << "see https://skev.example/e/1 or www.skev.example, mail sam@skev.example now"
        << QStringList{"see", "or", "mail", "now"};
    QTest::newRow("accents and marks") << "café naïve" << QStringList{"café", "naïve"};
    // The paragraph separator U+2029 separates words just as a newline does.
    QTest::newRow("line breaks") << "one\ntwo\u2029three" << QStringList{"one", "two", "three"};
    QTest::newRow("empty") << "" << QStringList{};
}

void TestSpelling::findsWords() {
    QFETCH(QString, text);
    QFETCH(QStringList, words);
    QCOMPARE(texts(text, Spelling::words(text)), words);
}

void TestSpelling::marksRejectedWordsExceptTheOneBeingTyped_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("typingAt");
    QTest::addColumn<QStringList>("marked");
    // "tset" starts at index 10, and "compser" takes the last seven characters, 22 to 28, of the
    // 29.
    const QString text = QStringLiteral("This is a tset of the compser");
    // Passing -1 means there is no cursor, so every rejected word is marked.
    QTest::newRow("nobody typing") << text << -1 << QStringList{"tset", "compser"};
    // A cursor at 29 sits at the end of "compser", so that word counts as being typed and is not
    // marked.
    QTest::newRow("typing the last word") << text << int(text.size()) << QStringList{"tset"};
    // A cursor at 12 is inside "tset", yet "tset" is still marked: only a cursor at a word's end
    // spares the word.
    QTest::newRow("cursor inside a word") << text << 12 << QStringList{"tset", "compser"};
    QTest::newRow("cursor after a space")
        << text + QLatin1Char(' ') << int(text.size()) + 1 << QStringList{"tset", "compser"};
}

void TestSpelling::marksRejectedWordsExceptTheOneBeingTyped() {
    QFETCH(QString, text);
    QFETCH(int, typingAt);
    QFETCH(QStringList, marked);
    const QStringList known{"This", "is", "of", "the"};
    QStringList asked;
    // The lambda records every word it is asked about, so the check below can prove a word was
    // never passed to the judge.
    const auto isCorrect = [&](const QString& word) {
        asked.append(word);
        return known.contains(word);
    };
    QCOMPARE(texts(text, Spelling::misspelt(text, isCorrect, typingAt)), marked);
    // The word being typed is not even asked about.
    if (!marked.contains(QStringLiteral("compser"))) QVERIFY(!asked.contains(QStringLiteral("compser")));
}

void TestSpelling::findsWordAtPosition_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("word");
    // In "This is a tset  of", "tset" covers indices 10 to 13.
    QTest::newRow("start of a word") << 10 << "tset";
    QTest::newRow("inside") << 12 << "tset";
    // Position 14 lies just after the last letter of "tset", and it still finds "tset".
    QTest::newRow("end") << 14 << "tset";
    // Position 15 sits between the two spaces, so the range found covers no text.
    QTest::newRow("between words") << 15 << "";
    // Position 8 is the single letter "a". Single letters are not words, so the range found is
    // empty.
    QTest::newRow("single letter is no word") << 8 << "";
}

void TestSpelling::findsWordAtPosition() {
    QFETCH(int, position);
    QFETCH(QString, word);
    const QString text = QStringLiteral("This is a tset  of");
    const Spelling::Range found = Spelling::wordAt(text, position);
    QCOMPARE(text.mid(found.start, found.length), word);
}

void TestSpelling::choosesDictionary_data() {
    QTest::addColumn<QStringList>("wanted");
    QTest::addColumn<QStringList>("available");
    QTest::addColumn<QString>("chosen");
    // Wanted names use hyphens ("en-US") and available ones use underscores. The "exact" row shows
    // that the two forms match.
    const QStringList english{"en_GB", "en_US"};
    QTest::newRow("exact") << QStringList{"en-US"} << english << "en_US";
    QTest::newRow("British") << QStringList{"en_GB"} << english << "en_GB";
    // "en-AU" has no dictionary. Of the two English ones, "en_GB" is chosen.
    QTest::newRow("other English country") << QStringList{"en-AU", "en"} << english << "en_GB";
    // A dictionary for the bare language ("de") beats another country's variant ("de_DE") when the
    // exact one ("de-AT") is missing.
    QTest::newRow("language without country")
        << QStringList{"de-AT"} << QStringList{"de", "de_DE", "en_GB"} << "de";
    QTest::newRow("another country's variant")
        << QStringList{"de-AT"} << QStringList{"de_DE", "en_GB"} << "de_DE";
    // When the first wanted language has nothing, later ones are tried before falling back.
    QTest::newRow("later wanted language")
        << QStringList{"fr-FR", "de-DE"} << QStringList{"de_DE", "en_GB"} << "de_DE";
    // When no wanted language has a dictionary, English is used: en_GB first, otherwise en_US,
    // otherwise any en_ dictionary.
    QTest::newRow("no dictionary: British") << QStringList{"fr-FR"} << english << "en_GB";
    QTest::newRow("no dictionary: American")
        << QStringList{"fr-FR"} << QStringList{"en_US", "de_DE"} << "en_US";
    QTest::newRow("no dictionary: any English")
        << QStringList{"fr-FR"} << QStringList{"en_ZA", "de_DE"} << "en_ZA";
    QTest::newRow("C locale") << QStringList{"C"} << english << "en_GB";
    // With no wanted language and no English dictionary, the result is an empty string.
    QTest::newRow("nothing at all") << QStringList{"fr-FR"} << QStringList{"de_DE"} << "";
}

void TestSpelling::choosesDictionary() {
    QFETCH(QStringList, wanted);
    QFETCH(QStringList, available);
    QFETCH(QString, chosen);
    QCOMPARE(Spelling::chooseDictionary(wanted, available), chosen);
}

QTEST_APPLESS_MAIN(TestSpelling)
#include "tst_spelling.moc"
