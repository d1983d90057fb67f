/*
 * Loads an Enchant dictionary on a low-priority thread the first time a highlighter needs one,
 * then answers spelling questions on the user-interface thread. load() hands a shared Loading
 * record to the thread. When the thread finishes, takeLoaded moves the broker, dictionary and
 * language into the Speller and emits loaded, and SpellHighlighter answers that by
 * re-highlighting. Until m_dict is set, every word counts as correct and highlightBlock only
 * starts the load. Answers are cached in m_known; adding or ignoring a word clears that cache and
 * emits wordsChanged.
 */
#include "shell/speller.h"

#include "shell/spelling.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QThread>
#include <enchant.h>

namespace {

// The cache stays small next to a dictionary; a long session's words are simply asked again.
constexpr qsizetype kMostKnownWords = 50000;

} // namespace

// What the loading thread hands over. Enchant is used by one thread at a time: the loader until it
// finishes, then the user-interface thread.
struct Speller::Loading {
    // A copy of the wanted languages, so the thread never reads the Speller's own members.
    QStringList wanted;
    EnchantBroker* broker = nullptr;
    EnchantDict* dict = nullptr;
    QString language;
};

Speller::Speller(QStringList wanted, QObject* parent)
    : QObject(parent)
    , m_wanted(std::move(wanted)) {}

// A load still running is waited for, and what it made is taken over so that it is freed below. A
// finished load was already taken by takeLoaded, which also cleared m_thread.
Speller::~Speller() {
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
        m_broker = m_loading->broker;
        m_dict = m_loading->dict;
    }
    if (m_dict) enchant_broker_free_dict(m_broker, m_dict);
    if (m_broker) enchant_broker_free(m_broker);
}

Speller* Speller::composerSpeller() {
    // The speller is parented to the application object; QPointer turns null if it is destroyed,
    // so a later call makes a new one.
    static QPointer<Speller> shared;
    if (!shared) shared = new Speller(systemLanguages(), QCoreApplication::instance());
    return shared;
}

QStringList Speller::systemLanguages() {
    const QLocale system = QLocale::system();
    QStringList languages = system.uiLanguages();
    languages.append(system.name());
    // removeDuplicates keeps the first of each entry, so the order of preference survives.
    languages.removeDuplicates();
    return languages;
}

void Speller::load() {
    // A finished load keeps its broker even when no dictionary fitted, so the load is not
    // repeated.
    if (m_thread || m_broker) return;
    m_loading = std::make_shared<Loading>();
    m_loading->wanted = m_wanted;
    // The thread captures only the shared record, not this, so until it finishes it touches
    // nothing the user-interface thread reads.
    m_thread = QThread::create([loading = m_loading] {
        loading->broker = enchant_broker_init();
        QStringList available;
        enchant_broker_list_dicts(
            loading->broker,
            [](const char* tag, const char*, const char*, const char*, void* list) {
                static_cast<QStringList*>(list)->append(QString::fromUtf8(tag));
            },
            &available);
        loading->language = Spelling::chooseDictionary(loading->wanted, available);
        if (!loading->language.isEmpty())
            loading->dict =
                enchant_broker_request_dict(loading->broker, loading->language.toUtf8().constData());
        // A chosen tag that cannot be opened leaves the language empty, so language() stays empty
        // too.
        if (!loading->dict) loading->language.clear();
    });
    // The finished signal comes from the worker thread to an object on the user-interface thread,
    // so takeLoaded runs there.
    connect(m_thread, &QThread::finished, this, &Speller::takeLoaded);
    m_thread->start(QThread::LowPriority);
}

void Speller::takeLoaded() {
    // Waits until the thread has fully returned before the thread object is queued for deletion.
    m_thread->wait();
    m_thread->deleteLater();
    m_thread = nullptr;
    m_broker = m_loading->broker;
    m_dict = m_loading->dict;
    m_language = m_loading->language;
    m_loading.reset();
    m_known.clear();
    emit loaded();
}

bool Speller::isCorrect(const QString& word) {
    // With no dictionary, the answer is always true and nothing is cached.
    if (!m_dict) return true;
    const auto known = m_known.constFind(word);
    if (known != m_known.cend()) return *known;
    const QByteArray utf8 = word.toUtf8();
    // Enchant answers 0 for a correct word.
    const bool correct = enchant_dict_check(m_dict, utf8.constData(), utf8.size()) == 0;
    // The whole cache is dropped rather than trimmed: the 50,001st new word empties it and becomes
    // its only entry.
    if (m_known.size() >= kMostKnownWords) m_known.clear();
    m_known.insert(word, correct);
    return correct;
}

QStringList Speller::suggestions(const QString& word, int most) {
    QStringList out;
    if (!m_dict) return out;
    const QByteArray utf8 = word.toUtf8();
    size_t count = 0;
    char** list = enchant_dict_suggest(m_dict, utf8.constData(), utf8.size(), &count);
    // At most `most` suggestions are taken, and the whole list is freed through the dictionary
    // that made it.
    for (size_t i = 0; i < count && out.size() < most; ++i)
        out.append(QString::fromUtf8(list[i]));
    if (list) enchant_dict_free_string_list(m_dict, list);
    return out;
}

void Speller::addToDictionary(const QString& word) {
    if (!m_dict) return;
    const QByteArray utf8 = word.toUtf8();
    enchant_dict_add(m_dict, utf8.constData(), utf8.size());
    accept(word);
}

void Speller::ignore(const QString& word) {
    if (!m_dict) return;
    const QByteArray utf8 = word.toUtf8();
    enchant_dict_add_to_session(m_dict, utf8.constData(), utf8.size());
    accept(word);
}

void Speller::accept(const QString& word) {
    // Other forms of the word (its capitalised form, say) are Enchant's to judge again.
    m_known.clear();
    // The accepted word itself is then known as correct without asking Enchant.
    m_known.insert(word, true);
    emit wordsChanged();
}

SpellHighlighter::SpellHighlighter(QTextDocument* document, Speller* speller)
    : QSyntaxHighlighter(document)
    , m_speller(speller) {
    connect(speller, &Speller::loaded, this, &QSyntaxHighlighter::rehighlight);
    connect(speller, &Speller::wordsChanged, this, &QSyntaxHighlighter::rehighlight);
}

void SpellHighlighter::highlightBlock(const QString& text) {
    if (!m_speller || text.isEmpty()) return;
    // Before the dictionary is ready, the block is left unmarked; the loaded signal later
    // re-highlights the whole document.
    if (!m_speller->isReady()) {
        m_speller->load();
        return;
    }
    const int blockStart = currentBlock().position();
    int typingAt = -1;
    // The typing position is made relative to the block and kept only within it, end included. For
    // example, position 57 in a ten-character block starting at 50 gives typingAt 7.
    if (m_typingPosition) {
        const int position = m_typingPosition() - blockStart;
        if (position >= 0 && position <= text.size()) typingAt = position;
    }
    // Re-highlighting the block that held the skipped word forgets that word; it is set again
    // below if the caret still ends a word.
    if (blockStart == m_skippedBlock) m_skippedBlock = m_skippedAt = -1;
    Speller* speller = m_speller;
    const QList<Spelling::Range> marked = Spelling::misspelt(
        text, [speller](const QString& word) { return speller->isCorrect(word); }, typingAt);
    if (typingAt >= 0) {
        const Spelling::Range typed = Spelling::wordAt(text, typingAt);
        // Only a word that ends exactly at the caret is remembered, as a document position, for
        // typingMoved to check later.
        if (typed.length > 0 && typed.end() == typingAt) {
            m_skippedBlock = blockStart;
            m_skippedAt = blockStart + typingAt;
        }
    }
    QTextCharFormat underline;
    underline.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    underline.setUnderlineColor(Qt::red);
    for (const Spelling::Range& word : marked)
        setFormat(word.start, word.length, underline);
}

void SpellHighlighter::typingMoved() {
    // Nothing is done while the caret still sits at the end of the skipped word. Once it moves,
    // that block is re-highlighted and the word is marked if it is wrong.
    if (m_skippedAt < 0) return;
    if (m_typingPosition && m_typingPosition() == m_skippedAt) return;
    const QTextBlock block = document()->findBlock(m_skippedBlock);
    m_skippedBlock = m_skippedAt = -1;
    if (block.isValid()) rehighlightBlock(block);
}
