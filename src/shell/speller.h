#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QSyntaxHighlighter>
#include <functional>
#include <memory>

class QThread;
struct str_enchant_broker;
struct str_enchant_dict;

// A dictionary through Enchant, the desktop's spelling library. Loading a Hunspell dictionary takes a
// few hundred milliseconds, so it is loaded on a thread of its own at the first need; until it is there
// every word counts as correct. The personal word list is Enchant's own, in the user's configuration
// folder, shared with the other programs of the desktop.
class Speller : public QObject {
    Q_OBJECT
public:
    // Wanted languages, best first, in the form "en_GB" or "en-GB"; see Spelling::chooseDictionary.
    explicit Speller(QStringList wanted, QObject* parent = nullptr);
    ~Speller() override;

    // The composer's speller, for the languages of the system locale; one for the whole program.
    static Speller* composerSpeller();
    static QStringList systemLanguages();

    // Starts loading the dictionary unless that was done already.
    void load();
    bool isReady() const { return m_dict != nullptr; }
    // The language of the dictionary once loaded ("en_GB"); empty while loading or when none fits.
    QString language() const { return m_language; }

    bool isCorrect(const QString& word);
    QStringList suggestions(const QString& word, int most = 6);
    // Into the personal word list, for good.
    void addToDictionary(const QString& word);
    // Accepted until the program ends.
    void ignore(const QString& word);

signals:
    // The dictionary has loaded (or turned out not to exist): marks may change.
    void loaded();
    // A word was added or ignored: marks may change.
    void wordsChanged();

private:
    struct Loading;
    void takeLoaded();
    void accept(const QString& word);

    QStringList m_wanted;
    QThread* m_thread = nullptr;
    std::shared_ptr<Loading> m_loading;
    str_enchant_broker* m_broker = nullptr;
    str_enchant_dict* m_dict = nullptr;
    QString m_language;
    // What the dictionary said of each word asked about: a check costs some 25 microseconds, a look-up
    // here far less, and a text is re-checked a paragraph at a time as the member types.
    QHash<QString, bool> m_known;
};

// Underlines the misspelt words of a document with the desktop's red wavy line, one paragraph (block) at
// a time: a change re-checks only the paragraphs it touched.
class SpellHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    SpellHighlighter(QTextDocument* document, Speller* speller);

    // Where the member is typing, as a document position, or -1: the word that ends there is left unmarked
    // until the member moves on, so a word is not flagged while half typed.
    void setTypingPosition(std::function<int()> position) { m_typingPosition = std::move(position); }
    // The cursor or the focus has moved: the word left unmarked for the member's typing gets checked now.
    void typingMoved();

    Speller* speller() const { return m_speller; }

protected:
    void highlightBlock(const QString& text) override;

private:
    QPointer<Speller> m_speller;
    std::function<int()> m_typingPosition;
    // The block position and word end left unmarked for typing; -1 when none.
    int m_skippedBlock = -1;
    int m_skippedAt = -1;
};
