// Times the composer's spelling against a real dictionary: a 2,000-word text checked in full (the
// first time its words are seen, and again), and the re-check after a one-character edit, which must stay
// under 2 ms so that typing never waits. The text comes as 20 paragraphs and, as the worst case, as one.
#include "shell/composer.h"
#include "shell/speller.h"
#include "shell/spelling.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextStream>
#include <algorithm>

namespace {

constexpr int kWords = 2000;
constexpr int kEdits = 400;

double ms(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

double percentile(QList<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v.at(std::min(v.size() - 1, qsizetype(p * double(v.size()))));
}

// A member's letter: common words, names, numbers and about one word in thirty misspelt.
QString letter(int paragraphs) {
    const QStringList words =
        QStringLiteral(
            "the of and to in that it is was for on are with as his they be at one have this from by hot "
            "word but "
            "what some we can out other were all there when up use your how said an each she which do their "
            "time "
            "if will way about many then them write would like so these her long make thing see him two has "
            "look "
            "more day could go come did number sound no most people my over know water than call first who "
            "may "
            "down side been now find any new work part take get place made live where after back little only "
            "round man year came show every good me give our under name very through just form sentence "
            "great "
            "think say help low line differ turn cause much mean before move right boy old too same tell "
            "does set "
            "three want air well also play small end put home read hand port large spell add even land here "
            "must "
            "big high such follow act why ask men change went light kind off need house picture try us again "
            "animal point mother world near build self earth father Leeds Manchester Saturday September "
            "colour "
            "favourite organise")
            .split(u' ');
    const QStringList misspelt = QStringLiteral("tset compser recieve seperate definately wierd").split(u' ');
    QString text;
    quint32 seed = 12345;
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    const int perParagraph = kWords / paragraphs;
    for (int i = 0; i < kWords; ++i) {
        if (i > 0) text += (i % perParagraph == 0) ? QStringLiteral("\n") : QStringLiteral(" ");
        const quint32 r = next() >> 8;
        if (r % 30 == 0)
            text += misspelt.at(int(r / 30 % quint32(misspelt.size())));
        else if (r % 41 == 0)
            text += QString::number(r % 1000);
        else
            text += words.at(int(r / 41 % quint32(words.size())));
        if (r % 13 == 0) text += QLatin1Char(i % 2 ? ',' : '.');
    }
    return text;
}

void waitLoaded(Speller& speller) {
    if (speller.isReady()) return;
    QEventLoop loop;
    QObject::connect(&speller, &Speller::loaded, &loop, &QEventLoop::quit);
    speller.load();
    loop.exec();
}

struct Figures {
    double loadMs = 0;
    double coldMs = 0;
    double warmMs = 0;
    double editMedianMs = 0;
    double editP99Ms = 0;
    double editMaxMs = 0;
    double bareMedianMs = 0;
    double checkMedianMs = 0;
    double checkP99Ms = 0;
    int checkMarked = 0;
    double bareP99Ms = 0;
    int marked = 0;
};

Figures run(int paragraphs) {
    Figures f;
    Speller speller(Speller::systemLanguages());
    QElapsedTimer t;
    t.start();
    waitLoaded(speller);
    f.loadMs = ms(t);

    Composer composer(nullptr, &speller);
    composer.resize(559, 46);
    composer.show();
    const QString text = letter(paragraphs);
    // Filled before the check runs, so that only the check is timed.
    composer.spellHighlighter()->setDocument(nullptr);
    composer.setPlainText(text);
    composer.spellHighlighter()->setDocument(composer.document());
    t.start();
    composer.spellHighlighter()->rehighlight();
    f.coldMs = ms(t);
    QList<double> warm;
    for (int i = 0; i < 5; ++i) {
        t.start();
        composer.spellHighlighter()->rehighlight();
        warm.append(ms(t));
    }
    f.warmMs = percentile(warm, 0.5);
    for (QTextBlock b = composer.document()->begin(); b.isValid(); b = b.next()) {
        for (const QTextLayout::FormatRange& r : b.layout()->formats())
            f.marked += r.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline;
    }

    // One character typed at a time at places through the text: each makes a word the dictionary has not
    // been asked about, so each re-check asks it once. The time is the whole edit: the document's own
    // work and the re-check of the paragraph.
    const auto typeAway = [&composer](quint32 seed) {
        QList<double> edits;
        QElapsedTimer t;
        for (int i = 0; i < kEdits; ++i) {
            seed = seed * 1103515245u + 12345u;
            QTextCursor cursor(composer.document());
            cursor.setPosition(int((seed >> 8) % quint32(composer.document()->characterCount() - 1)));
            t.start();
            cursor.insertText(QString(QChar(u'a' + int(i % 26))));
            edits.append(ms(t));
        }
        return edits;
    };
    const QList<double> edits = typeAway(777);
    // The re-check alone: the edited paragraph split into words and each word looked up, without the
    // text area's own layout of the paragraph.
    QList<double> checks;
    for (int i = 0; i < kEdits; ++i) {
        const QTextBlock block =
            composer.document()->findBlockByNumber(i % composer.document()->blockCount());
        const QString paragraph = block.text();
        t.start();
        const QList<Spelling::Range> marked = Spelling::misspelt(
            paragraph, [&speller](const QString& word) { return speller.isCorrect(word); });
        checks.append(ms(t));
        f.checkMarked = int(marked.size());
    }
    f.checkMedianMs = percentile(checks, 0.5);
    f.checkP99Ms = percentile(checks, 0.99);
    f.editMedianMs = percentile(edits, 0.5);
    f.editP99Ms = percentile(edits, 0.99);
    f.editMaxMs = percentile(edits, 1.0);
    // The same edits on the same text without spelling: what the text area costs by itself.
    composer.spellHighlighter()->setDocument(nullptr);
    composer.setPlainText(text);
    const QList<double> bare = typeAway(777);
    f.bareMedianMs = percentile(bare, 0.5);
    f.bareP99Ms = percentile(bare, 0.99);
    return f;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Enchant may write its word list files: into a folder of the benchmark's own.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QApplication app(argc, argv);
    QTextStream out(stdout);
    out << "Composer spelling, " << kWords << " words (" << BENCH_BUILD_TYPE << " build)\n";
    for (int paragraphs : {20, 1}) {
        const Figures f = run(paragraphs);
        out << Qt::fixed;
        out.setRealNumberPrecision(2);
        out << "  " << paragraphs << (paragraphs == 1 ? " paragraph:  " : " paragraphs: ")
            << "dictionary load " << f.loadMs << " ms (on its own thread); full check " << f.coldMs
            << " ms first, " << f.warmMs << " ms again; " << f.marked << " words marked\n";
        out.setRealNumberPrecision(3);
        out << "                 one-character edit (" << kEdits << "): median " << f.editMedianMs
            << " ms, p99 " << f.editP99Ms << " ms, max " << f.editMaxMs << " ms\n";
        out << "                 the same edits without spelling: median " << f.bareMedianMs << " ms, p99 "
            << f.bareP99Ms << " ms; spelling adds a median " << f.editMedianMs - f.bareMedianMs << " ms\n";
        out << "                 re-check of the edited paragraph alone: median " << f.checkMedianMs
            << " ms, p99 " << f.checkP99Ms << " ms\n";
    }
    return 0;
}
