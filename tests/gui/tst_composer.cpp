// The composer: spelling checked against a real dictionary as the member types, its context menu, the
// personal word list, and Return pressing Send.
#include "inmodal.h"
#include "replies.h"
#include "windowtest.h"

#include "settings/settingswindow.h"
#include "shell/composer.h"
#include "shell/orvelle.h"
#include "shell/speller.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

namespace {

// Loading a Hunspell dictionary takes a moment, and longer under the sanitizers.
constexpr int kLoadingMs = 60000;

// The personal word list lives in the configuration folder, which this process has to itself.
QTemporaryDir* g_config = nullptr;

// The words the composer shows underlined for spelling, with the underline's look checked on the way.
QStringList marked(const QTextEdit* edit) {
    // Walks every block's layout formats rather than the document's own formats, because the
    // spelling underline lives only in the layout; "A tset now" gives {"tset"}.
    QStringList words;
    for (QTextBlock block = edit->document()->begin(); block.isValid(); block = block.next()) {
        for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
            if (range.format.underlineStyle() != QTextCharFormat::SpellCheckUnderline) continue;
            // A single "<not red>" entry makes any comparison against expected words fail and show
            // why.
            if (range.format.underlineColor() != QColor(Qt::red)) return {QStringLiteral("<not red>")};
            // The range start is counted from the block's own start, so it indexes the block text.
            words.append(block.text().mid(range.start, range.length));
        }
    }
    return words;
}

} // namespace

class TestComposer : public WindowTest {
    Q_OBJECT
    Composer* composer() const { return control<Composer>("composer"); }
    // The speller is reached through the composer's highlighter, so tests check the very speller
    // that marks the text.
    Speller* speller() { return composer()->spellHighlighter()->speller(); }

    // Opens the composer's real context menu over the word starting at `position` and runs `act` on it.
    void inContextMenu(int position, const std::function<void(QMenu*)>& act) {
        QTextCursor at(composer()->document());
        // One past the start puts the cursor inside the word rather than on its left edge:
        // position 2 in "A tset now" becomes 3, inside "tset".
        at.setPosition(position + 1);
        const QPoint point = composer()->cursorRect(at).center();
        // The handler has to be in place before the event is sent, because the menu is shown and
        // answered while sendEvent is still running.
        actInModal(composer(), [&](QWidget* modal) {
            auto* menu = qobject_cast<QMenu*>(modal);
            QVERIFY(menu);
            act(menu);
        });
        // The point is in viewport coordinates; the event also needs it in global coordinates.
        QContextMenuEvent request(QContextMenuEvent::Mouse, point,
                                  composer()->viewport()->mapToGlobal(point));
        QApplication::sendEvent(composer()->viewport(), &request);
    }
    static void choose(QMenu* menu, QAction* item) {
        // QVERIFY returns from this helper at once if the wanted entry is missing, leaving the
        // menu unchosen.
        QVERIFY(item);
        menu->setActiveAction(item);
        QTest::keyClick(menu, Qt::Key_Return);
    }
    static QString personalWords(const QString& language) {
        QFile file(g_config->filePath(QStringLiteral("enchant/") + language + QStringLiteral(".dic")));
        // An empty string when no word has been added for that language yet, since the file does
        // not exist then.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private slots:
    void init() {
        // Runs before every test function: builds a fresh window and waits, up to kLoadingMs, for
        // the dictionary to finish loading.
        f.make();
        QVERIFY(composer());
        speller()->load();
        QTRY_VERIFY_WITH_TIMEOUT(speller()->isReady(), kLoadingMs);
        QVERIFY(!speller()->language().isEmpty());
    }

    void marksMisspeltWordsAsTyped();
    void marksOnlyMisspeltWords_data();
    void marksOnlyMisspeltWords();
    void dictionaryFollowsLanguage_data();
    void dictionaryFollowsLanguage();
    void menuReplacesWithSuggestion();
    void ignoreLastsForTheRun();
    void personalWordStaysAfterRestart();
    void onlyComposerChecksSpelling();
    void returnPressesSend_data();
    void returnPressesSend();
};

void TestComposer::marksMisspeltWordsAsTyped() {
    composer()->setFocus();
    QTRY_VERIFY(composer()->hasFocus());
    // No trailing space: "compser" is still being typed, so only "tset" is marked.
    QTest::keyClicks(composer(), QStringLiteral("This is a tset of the compser"));
    // The word under the member's fingers waits until it is finished.
    QCOMPARE(marked(composer()), QStringList{"tset"});
    // The space finishes "compser", which is then marked too.
    QTest::keyClick(composer(), Qt::Key_Space);
    QCOMPARE(marked(composer()), (QStringList{"tset", "compser"}));
    // Mended in place: the paragraph is checked again.
    QTest::keyClick(composer(), Qt::Key_Home);
    // Ten steps right from Home pass "This is a ", landing at the start of "tset".
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(composer(), Qt::Key_Right);
    QTest::keyClicks(composer(), QStringLiteral("test"));
    // The four deletes remove "tset" after "test" has been typed in front of it.
    QTest::keyClick(composer(), Qt::Key_Delete);
    QTest::keyClick(composer(), Qt::Key_Delete);
    QTest::keyClick(composer(), Qt::Key_Delete);
    QTest::keyClick(composer(), Qt::Key_Delete);
    QCOMPARE(composer()->toPlainText(), QStringLiteral("This is a test of the compser "));
    QCOMPARE(marked(composer()), QStringList{"compser"});
    // Leaving a half-typed word checks it.
    QTest::keyClick(composer(), Qt::Key_End);
    // The cursor stays in "thsi", so it is not yet marked.
    QTest::keyClicks(composer(), QStringLiteral("thsi"));
    QCOMPARE(marked(composer()), QStringList{"compser"});
    // Moving away to the start leaves "thsi" behind, which checks it.
    QTest::keyClick(composer(), Qt::Key_Home);
    QCOMPARE(marked(composer()), (QStringList{"compser", "thsi"}));
}

void TestComposer::marksOnlyMisspeltWords_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("marked");
    QTest::newRow("correct sentence") << "This is a test of the composer, isn't it?" << QStringList{};
    QTest::newRow("misspelt words") << "This is a tset of the compser." << QStringList{"tset", "compser"};
    QTest::newRow("several paragraphs")
        << "Frist line\nsecnod line\n\nthird" << QStringList{"Frist", "secnod"};
    QTest::newRow("numbers, names in capitals, addresses")
        << "SKEV member 1234 wrote to sam@skev.example about https://skev.example/e/77" << QStringList{};
}

void TestComposer::marksOnlyMisspeltWords() {
    QFETCH(QString, text);
    QFETCH(QStringList, marked);
    composer()->setPlainText(text);
    // The leading colons reach the helper, because the fetched list named marked hides it here.
    QCOMPARE(::marked(composer()), marked);
    // The text itself carries no marks: what is sent is what was typed.
    QCOMPARE(composer()->toPlainText(), text);
    QVERIFY(!composer()->toHtml().contains(QStringLiteral("underline")));
}

void TestComposer::dictionaryFollowsLanguage_data() {
    QTest::addColumn<QStringList>("wanted");
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("colourIsCorrect");
    QTest::newRow("British") << QStringList{"en_GB"} << "en_GB" << true;
    // The hyphenated tag still picks the en_US dictionary, where "colour" is wrong.
    QTest::newRow("American") << QStringList{"en-US"} << "en_US" << false;
    // With no dictionary for the wanted language the speller falls back to en_GB.
    QTest::newRow("no dictionary: British English") << QStringList{"xx_YY"} << "en_GB" << true;
}

void TestComposer::dictionaryFollowsLanguage() {
    QFETCH(QStringList, wanted);
    QFETCH(QString, language);
    QFETCH(bool, colourIsCorrect);
    Speller own(wanted);
    // Before load every word counts as correct, so the composer marks nothing while the dictionary
    // loads.
    QVERIFY(own.isCorrect(QStringLiteral("tset"))); // nothing is marked until the dictionary is there
    own.load();
    QTRY_VERIFY_WITH_TIMEOUT(own.isReady(), kLoadingMs);
    QCOMPARE(own.language(), language);
    QCOMPARE(own.isCorrect(QStringLiteral("colour")), colourIsCorrect);
    QVERIFY(own.isCorrect(QStringLiteral("test")));
    QVERIFY(!own.isCorrect(QStringLiteral("tset")));
    QVERIFY(own.suggestions(QStringLiteral("tset")).contains(QStringLiteral("test")));
}

void TestComposer::menuReplacesWithSuggestion() {
    composer()->setPlainText(QStringLiteral("A tset now"));
    QCOMPARE(marked(composer()), QStringList{"tset"});
    QStringList offered;
    QStringList others;
    // Position 2 is the start of "tset"; suggestions are recognised by object name, other entries
    // by text.
    inContextMenu(2, [&](QMenu* menu) {
        QAction* test = nullptr;
        for (QAction* item : menu->actions()) {
            if (item->objectName() == QStringLiteral("spellingSuggestion")) {
                offered.append(item->text());
                if (item->text() == QStringLiteral("test")) test = item;
            } else if (!item->isSeparator()) {
                others.append(item->text());
            }
        }
        // Choosing inside the callback closes the menu so sendEvent returns.
        choose(menu, test);
    });
    QVERIFY2(offered.contains(QStringLiteral("test")), qPrintable(offered.join(u',')));
    QCOMPARE(others.mid(0, 2), (QStringList{"Add to dictionary", "Ignore"}));
    // The standard editing entries follow.
    QVERIFY(others.size() > 2);
    QCOMPARE(composer()->toPlainText(), QStringLiteral("A test now"));
    QCOMPARE(marked(composer()), QStringList{});
    // One undo takes the replacement back.
    composer()->undo();
    QCOMPARE(composer()->toPlainText(), QStringLiteral("A tset now"));

    // A correct word gets the standard menu alone.
    QStringList plain;
    // Position 7 puts the cursor inside "now", a correct word.
    inContextMenu(7, [&](QMenu* menu) {
        for (QAction* item : menu->actions())
            plain.append(item->objectName());
    });
    QVERIFY(!plain.contains(QStringLiteral("spellingSuggestion")));
    QVERIFY(!plain.contains(QStringLiteral("addToDictionary")));
}

void TestComposer::ignoreLastsForTheRun() {
    composer()->setPlainText(QStringLiteral("Orvelish words"));
    QCOMPARE(marked(composer()), QStringList{"Orvelish"});
    // Position 0 is "Orvelish", the only marked word.
    inContextMenu(
        0, [&](QMenu* menu) { choose(menu, menu->findChild<QAction*>(QStringLiteral("ignoreSpelling"))); });
    QCOMPARE(marked(composer()), QStringList{});
    // Another window of the same run still accepts it; the personal word list does not hold it.
    f.make();
    composer()->setPlainText(QStringLiteral("Orvelish again"));
    QCOMPARE(marked(composer()), QStringList{});
    QVERIFY(!personalWords(speller()->language()).contains(QStringLiteral("Orvelish")));
}

void TestComposer::personalWordStaysAfterRestart() {
    composer()->setPlainText(QStringLiteral("Skevvish and Skevvy"));
    QCOMPARE(marked(composer()), (QStringList{"Skevvish", "Skevvy"}));
    // Only "Skevvish" is added; "Skevvy" is left as the control.
    inContextMenu(
        0, [&](QMenu* menu) { choose(menu, menu->findChild<QAction*>(QStringLiteral("addToDictionary"))); });
    QCOMPARE(marked(composer()), QStringList{"Skevvy"});
    QVERIFY(personalWords(speller()->language()).contains(QStringLiteral("Skevvish")));

    // A new speller reads the dictionary and the word list afresh, as the program does after a restart.
    Speller restarted({speller()->language()});
    restarted.load();
    QTRY_VERIFY_WITH_TIMEOUT(restarted.isReady(), kLoadingMs);
    QVERIFY(restarted.isCorrect(QStringLiteral("Skevvish")));
    // "Skevvy" must still be wrong, showing that only the added word was kept.
    QVERIFY(!restarted.isCorrect(QStringLiteral("Skevvy")));
}

void TestComposer::onlyComposerChecksSpelling() {
    // The entry fields and the auth code are typed exactly, so nothing checks them.
    w()->_gotoProfile_Action();
    w()->_findMembers_Action();
    w()->_msgSearch_Action();
    w()->_prefsMenu_Action();
    QList<SpellHighlighter*> checking;
    for (QWidget* top : QApplication::topLevelWidgets())
        checking += top->findChildren<SpellHighlighter*>();
    // Exactly one highlighter across all top-level widgets, and it belongs to the composer.
    QCOMPARE(checking.size(), 1);
    QCOMPARE(checking.first()->document(), composer()->document());
    // The fields must exist, or the single-highlighter check would prove nothing about them.
    for (const char* field : {"profileReq", "searchReq", "authCode"}) {
        bool found = false;
        for (QWidget* top : QApplication::topLevelWidgets())
            found = found || top->findChild<QLineEdit*>(field);
        QVERIFY2(found, field);
    }
}

void TestComposer::returnPressesSend_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("sendEnabled");
    QTest::addColumn<bool>("sends");
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    // Return or keypad Enter on the list, an icon button, the tab bar or Send itself presses Send;
    // the composer and the message view keep Return, and Shift+Return or a disabled Send sends
    // nothing.
    QTest::newRow("list") << "mBox" << int(Qt::Key_Return) << none << true << true;
    QTest::newRow("icon button, keypad Enter") << "refreshMailbox" << int(Qt::Key_Enter)
                                               << Qt::KeyboardModifiers(Qt::KeypadModifier) << true << true;
    QTest::newRow("tab bar") << "qt_tabwidget_tabbar" << int(Qt::Key_Return) << none << true << true;
    QTest::newRow("Send itself") << "sendMessage" << int(Qt::Key_Return) << none << true << true;
    QTest::newRow("composer takes Return") << "composer" << int(Qt::Key_Return) << none << true << false;
    QTest::newRow("popup keeps Return") << "msgView" << int(Qt::Key_Return) << none << true << false;
    QTest::newRow("Shift+Return") << "mBox" << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                  << true << false;
    QTest::newRow("Send disabled") << "mBox" << int(Qt::Key_Return) << none << false << false;
}

void TestComposer::returnPressesSend() {
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, sendEnabled);
    QFETCH(bool, sends);
    svc().on("send", okReply());
    // The preview ID becomes the ID field of the send request checked below.
    w()->setPreviewID(QStringLiteral("77"));
    sendMessage()->setText(QStringLiteral("Send to 77"));
    sendMessage()->setEnabled(sendEnabled);
    composer()->setPlainText(QStringLiteral("Hello"));
    // With the cursor at the end, Return in the composer appends a newline, giving "Hello\n".
    composer()->moveCursor(QTextCursor::End);
    QWidget* control = w()->findChild<QWidget*>(focus);
    QVERIFY(control);
    control->setFocus();
    // Focus changes arrive through the event loop, so the test waits for it.
    QTRY_COMPARE(QApplication::focusWidget(), control);

    QTest::keyClick(control, Qt::Key(key), modifiers);
    QCOMPARE(svc().count("send"), sends ? 1 : 0);
    if (sends) {
        // The request carries the composer's text unchanged, without a trailing newline.
        QCOMPARE(svc().last("send").field("TEXT"), QStringLiteral("Hello"));
        QCOMPARE(svc().last("send").field("ID"), QStringLiteral("77"));
    }
    if (focus == QStringLiteral("composer")) QCOMPARE(composer()->toPlainText(), QStringLiteral("Hello\n"));
}

int main(int argc, char** argv) {
    // The temporary folder lives until runWindowTest returns, and XDG_CONFIG_HOME is set before
    // the application starts, so the personal word lists are written inside it and personalWords
    // can read them through g_config.
    QTemporaryDir config;
    g_config = &config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    TestComposer test;
    return runWindowTest(argc, argv, &test);
}

#include "tst_composer.moc"
