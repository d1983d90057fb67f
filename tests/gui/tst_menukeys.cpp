// The menu bar's keys from every window of the program, the Edit commands on the window in front, and
// Ctrl+W closing only the window in front.
#include "replies.h"
#include "windowtest.h"

#include "members/profileviewer.h"
#include "settings/aboutwindow.h"
#include "settings/settingswindow.h"
#include "shell/menukeys.h"
#include "shell/orvelle.h"
#include "ui/messagebox.h"
#include "upload/uploader.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

namespace {

// One row of the menu key table: the row label, the key and modifiers to type, and an effect
// string whose first word picks the check in menuKeysWorkFromEveryWindow and whose remaining words
// are that check's detail.
struct Key {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // For "tab N and view N" the numbers are read as words 1 and 4, so "tab 0 and view 4" expects
    // panel 0 and view 4.
    const char* effect; // "request ACTION", "window NAME", "box TEXT", "quit", "tab N and view N"
};

const Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
const Qt::KeyboardModifiers kCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;

// Every row here is crossed with every window in kWindows: 15 keys times 7 windows gives 105 rows,
// plus one Ctrl+W row per window, 112 rows in all.
const Key kMenuKeys[] = {
    {"Ctrl+, Settings", Qt::Key_Comma, kCtrl, "window Settings"},
    {"Ctrl+G sign in", Qt::Key_G, kCtrl,
     "box You must enter a valid auth code. Click Settings to authorise Orvelle"},
    {"Ctrl+I inbox", Qt::Key_I, kCtrl, "tab 0 and view 0"},
    {"Ctrl+H history", Qt::Key_H, kCtrl, "tab 0 and view 4"},
    {"Ctrl+S save read", Qt::Key_S, kCtrl, "request FILEIN"},
    {"Ctrl+R folders", Qt::Key_R, kCtrl, "request listfolders"},
    {"Ctrl+K purge inbox", Qt::Key_K, kCtrl, "request purgein"},
    {"Ctrl+L purge sent", Qt::Key_L, kCtrl, "request purgeout"},
    {"Ctrl+Shift+Q purge and quit", Qt::Key_Q, kCtrlShift, "quit"},
    {"Ctrl+Q quit", Qt::Key_Q, kCtrl, "quit"},
    {"Ctrl+O online", Qt::Key_O, kCtrl, "request online"},
    {"Ctrl+Y visitors", Qt::Key_Y, kCtrl, "request visitors"},
    {"Ctrl+U go to profile", Qt::Key_U, kCtrl, "window profileEntry"},
    {"Ctrl+F find members", Qt::Key_F, kCtrl, "window searchEntry"},
    {"Ctrl+Shift+F find messages", Qt::Key_F, kCtrlShift, "window messageSearch"},
};

// Object names of the windows bringUp knows how to open; topLevel finds each by this name.
const char* const kWindows[] = {"profileViewer", "Settings",    "about",        "uploader",
                                "profileEntry",  "searchEntry", "messageSearch"};

// Returns the first visible top-level widget with this object name, or null; hidden widgets are
// skipped, so a window that was closed by hiding counts as gone.
QWidget* topLevel(const QString& name) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == name && top->isVisible()) return top;
    }
    return nullptr;
}

} // namespace

// Runs each key against each window of the program, using the fixture's main window w(), fake
// service svc() and recorded boxes and quits.
class TestMenuKeys : public WindowTest {
    Q_OBJECT
    // Opens the window the way the program does and puts it in front.
    QWidget* bringUp(const QString& name) {
        // A name not listed here opens nothing, so topLevel finds nothing and the caller's QVERIFY
        // fails.
        if (name == QStringLiteral("profileViewer")) {
            // Made as the program makes it, with the main window as its owner.
            (new profileViewer(w(), w()->client()))->show();
        } else if (name == QStringLiteral("Settings")) {
            w()->_prefsMenu_Action();
        } else if (name == QStringLiteral("about")) {
            w()->_aboutMenu_Action();
        } else if (name == QStringLiteral("uploader")) {
            w()->_FileUpload_Action();
        } else if (name == QStringLiteral("profileEntry")) {
            w()->_gotoProfile_Action();
        } else if (name == QStringLiteral("searchEntry")) {
            w()->_findMembers_Action();
        } else if (name == QStringLiteral("messageSearch")) {
            w()->_msgSearch_Action();
        }
        // Looked up by object name after the open call, since the actions above return nothing.
        QWidget* front = topLevel(name);
        if (!front) return nullptr;
        QApplication::setActiveWindow(front);
        // On timeout this returns null, which the callers' QVERIFY turns into a failure.
        if (!QTest::qWaitForWindowActive(front)) return nullptr;
        // Requests and boxes caused by opening the window are forgotten here, so the checks
        // afterwards see only what the key itself caused.
        svc().clearRequests();
        MessageBox::clearShown();
        return front;
    }
    // Where a key typed now goes: the focused control of the window in front. Text fields keep some keys
    // to themselves (textFieldsKeepEditingKeys), so the focus leaves one first.
    static QWidget* keyTarget(QWidget* front) {
        QWidget* focus = QApplication::focusWidget();
        if (focus && MenuKeys::isTextField(focus)) {
            front->setFocus();
            focus = QApplication::focusWidget();
        }
        // When nothing in the window in front has focus, for example after leaving a field that
        // passes focus nowhere, the key goes to the window itself.
        return focus && focus->window() == front ? focus : front;
    }

private slots:
    // A fresh fixture for each test function; the canned listfolders reply gives the Ctrl+R
    // request an answer.
    void init() {
        f.make();
        svc().on("listfolders", FakeService::Reply::json(QByteArray(R"({"status":"ok","folders":[]})")));
    }
    // Runs after every test function, including failed ones, so no window from one row is still
    // open in the next.
    void cleanup() {
        // The Settings window is not the main window's child, so it would outlive it.
        if (w() && w()->settingsWindow()) delete w()->settingsWindow();
        f.destroy();
    }

    void menuKeysWorkFromEveryWindow_data();
    void menuKeysWorkFromEveryWindow();
    void editCommandsActOnWindowInFront_data();
    void editCommandsActOnWindowInFront();
    void menuKeysWorkWhileMainWindowIsHidden();
    void textFieldsKeepEditingKeys_data();
    void textFieldsKeepEditingKeys();
    void labelsNameKeysAsThePlatformDoes();
    void gotoInboxListsInboxAgain_data();
    void gotoInboxListsInboxAgain();
};

// Key is stored as int and cast back to Qt::Key in the test, so it fits a plain data column.
void TestMenuKeys::menuKeysWorkFromEveryWindow_data() {
    QTest::addColumn<QString>("front");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("effect");
    for (const char* window : kWindows) {
        for (const Key& k : kMenuKeys) {
            QTest::addRow("%s, %s", window, k.name)
                << QString::fromLatin1(window) << int(k.key) << k.modifiers << QString::fromUtf8(k.effect);
        }
        // Ctrl+W closes the window in front only, except the upload window.
        const bool closes = qstrcmp(window, "uploader") != 0;
        QTest::addRow("%s, Ctrl+W", window) << QString::fromLatin1(window) << int(Qt::Key_W) << kCtrl
                                            << QString::fromLatin1(closes ? "closes" : "stays");
    }
}

// Each data row opens one window, types one key into its focused control and checks the one effect
// named in the row.
void TestMenuKeys::menuKeysWorkFromEveryWindow() {
    QFETCH(QString, front);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, effect);
    // Away from the Messages tab, so that going to the inbox shows.
    showTab(Tab::Members);
    QWidget* window = bringUp(front);
    QVERIFY(window);
    // QPointer turns null if the window is deleted, so the "closes" check passes whether the
    // window was deleted or only hidden.
    const QPointer<QWidget> inFront(window);

    QTest::keyClick(keyTarget(window), Qt::Key(key), modifiers);

    // For "window searchEntry", what is "window" and detail is "searchEntry"; for a "box" row
    // detail is the whole message text, spaces included.
    const QString what = effect.section(u' ', 0, 0);
    const QString detail = effect.section(u' ', 1);
    if (what == QStringLiteral("request")) {
        QTRY_VERIFY(svc().count(detail) >= 1);
    } else if (what == QStringLiteral("window")) {
        QTRY_VERIFY(topLevel(detail));
    } else if (what == QStringLiteral("box")) {
        // Only the first box shown since bringUp cleared the record is compared.
        QTRY_COMPARE(f.boxes().value(0), detail);
    } else if (what == QStringLiteral("quit")) {
        QTRY_COMPARE(f.quits(), 1);
    } else if (what == QStringLiteral("tab")) {
        // For "tab 0 and view 4", word 1 gives panel 0 and word 4 gives view 4; the view is
        // compared without waiting once the panel has switched.
        QTRY_COMPARE(modePanel()->currentIndex(), effect.section(u' ', 1, 1).toInt());
        QCOMPARE(msgView()->currentIndex(), effect.section(u' ', 4, 4).toInt());
    } else if (what == QStringLiteral("closes")) {
        QTRY_VERIFY(!inFront || !inFront->isVisible());
    } else if (what == QStringLiteral("stays")) {
        QVERIFY(inFront && inFront->isVisible());
    } else {
        QFAIL("unknown effect");
    }
    // The main window is never closed by a key.
    QVERIFY(w()->isVisible());
    // Apart from closing and quitting, no key may destroy the window it was typed into.
    if (what != QStringLiteral("closes") && what != QStringLiteral("quit")) QVERIFY(inFront);
}

// Each row gives a window, a control in it by object name, and space-separated commands; before
// them the field holds "before", the clipboard holds "4242" and the viewer page shows "Profile of
// Sam".
void TestMenuKeys::editCommandsActOnWindowInFront_data() {
    QTest::addColumn<QString>("front");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("commands");  // keys or menu items, in order
    QTest::addColumn<QString>("text");      // the control's text afterwards
    QTest::addColumn<QString>("clipboard"); // the clipboard afterwards
    QTest::newRow("viewer page, keys") << "profileViewer"
                                       << "profileView"
                                       << "Ctrl+A Ctrl+C"
                                       << "Profile of Sam"
                                       << "Profile of Sam";
    QTest::newRow("viewer page, menu") << "profileViewer"
                                       << "profileView"
                                       << "EditSelectAll EditCopy"
                                       << "Profile of Sam"
                                       << "Profile of Sam";
    // setText leaves the cursor at the end, so pasting "4242" gives "before4242".
    QTest::newRow("member number, paste") << "profileEntry"
                                          << "profileReq"
                                          << "Ctrl+V"
                                          << "before4242"
                                          << "4242";
    // Select all then cut empties the field and puts "before" on the clipboard.
    QTest::newRow("search words, cut") << "searchEntry"
                                       << "searchReq"
                                       << "Ctrl+A Ctrl+X"
                                       << ""
                                       << "before";
    // Clear removes the selected text without touching the clipboard, so it still holds "4242".
    QTest::newRow("message search, clear") << "messageSearch"
                                           << "searchReq"
                                           << "EditSelectAll EditClear"
                                           << ""
                                           << "4242";
    // Pasting gives "before4242" and undo takes it back to "before"; the clipboard keeps "4242".
    QTest::newRow("auth code, undo") << "Settings"
                                     << "authCode"
                                     << "Ctrl+V EditUndo"
                                     << "before"
                                     << "4242";
}

void TestMenuKeys::editCommandsActOnWindowInFront() {
    QFETCH(QString, front);
    QFETCH(QString, control);
    QFETCH(QString, commands);
    QFETCH(QString, text);
    QFETCH(QString, clipboard);
    QWidget* window = bringUp(front);
    QVERIFY(window);
    // The control is looked up by object name inside the window in front, so a same-named control
    // in another window cannot match.
    QWidget* target = window->findChild<QWidget*>(control);
    QVERIFY(target);
    if (auto* page = qobject_cast<ProfileView*>(target))
        page->showPage(QStringLiteral("<p>Profile of Sam</p>"), QUrl());
    if (auto* field = qobject_cast<QLineEdit*>(target)) field->setText(QStringLiteral("before"));
    QApplication::clipboard()->setText(QStringLiteral("4242"));
    target->setFocus();
    // Focus can move after setFocus returns, so the test waits for it before sending any command.
    QTRY_COMPARE(QApplication::focusWidget(), target);

    // Commands starting with "Ctrl+" are typed into the control; any other word names a
    // main-window menu item, triggered directly, which must still act on the control in the window
    // in front.
    for (const QString& command : commands.split(u' ')) {
        if (command.startsWith(QStringLiteral("Ctrl+")))
            QTest::keySequence(target, QKeySequence(command));
        else
            w()->menuItem(command)->trigger();
    }

    // Only the comparison matching the control's type runs; a control that is neither type has
    // only its clipboard checked.
    if (auto* page = qobject_cast<ProfileView*>(target)) QCOMPARE(page->toPlainText(), text);
    if (auto* field = qobject_cast<QLineEdit*>(target)) QCOMPARE(field->text(), text);
    QCOMPARE(QApplication::clipboard()->text(), clipboard);
}

// Keys typed into the viewer must still reach the menu's actions while the main window is hidden.
void TestMenuKeys::menuKeysWorkWhileMainWindowIsHidden() {
    // With a tray the main window may be hidden while another window is open.
    QWidget* viewer = bringUp(QStringLiteral("profileViewer"));
    QVERIFY(viewer);
    w()->hide();
    // Hiding the main window can move activation, so the viewer is made active again before
    // typing.
    QApplication::setActiveWindow(viewer);
    QVERIFY(QTest::qWaitForWindowActive(viewer));
    QTest::keyClick(keyTarget(viewer), Qt::Key_O, kCtrl);
    // Exactly one online request, so the key acted once.
    QTRY_COMPARE(svc().count("online"), 1);
    QTest::keyClick(keyTarget(viewer), Qt::Key_Q, kCtrl);
    QTRY_COMPARE(f.quits(), 1);
}

// Five fields times five keys plus the composer's Ctrl+F row gives 26 rows; "Orvelle" as front
// means the main window itself.
void TestMenuKeys::textFieldsKeepEditingKeys_data() {
    QTest::addColumn<QString>("front");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("effect"); // "none", "request ACTION" or "window NAME"
    const struct {
        const char* front;
        const char* field;
    } fields[] = {{"Orvelle", "composer"},
                  {"profileEntry", "profileReq"},
                  {"searchEntry", "searchReq"},
                  {"messageSearch", "searchReq"},
                  {"Settings", "authCode"}};
    for (const auto& f : fields) {
        const QString front = QString::fromLatin1(f.front);
        const QString field = QString::fromLatin1(f.field);
        // Line-editing keys: the field's.
        QTest::addRow("%s, Ctrl+K", f.field) << front << field << "Ctrl+K"
                                             << "none";
        QTest::addRow("%s, Ctrl+U", f.field) << front << field << "Ctrl+U"
                                             << "none";
        // Destructive commands never from a key typed into a field.
        QTest::addRow("%s, Ctrl+L", f.field) << front << field << "Ctrl+L"
                                             << "none";
        QTest::addRow("%s, Ctrl+Shift+Q", f.field) << front << field << "Ctrl+Shift+Q"
                                                   << "none";
        // The menu's other keys still work from a field.
        QTest::addRow("%s, Ctrl+I", f.field) << front << field << "Ctrl+I"
                                             << "request inbox";
    }
    QTest::newRow("composer, Ctrl+F") << "Orvelle"
                                      << "composer"
                                      << "Ctrl+F"
                                      << "window searchEntry";
}

// Each row types its key into a text field, then Ctrl+O as a marker, and checks which requests,
// windows and quits followed.
void TestMenuKeys::textFieldsKeepEditingKeys() {
    QFETCH(QString, front);
    QFETCH(QString, field);
    QFETCH(QString, keys);
    QFETCH(QString, effect);
    // The canned reply answers the Ctrl+O marker request sent after every row's key.
    svc().on("online",
             FakeService::Reply::json(QByteArray(R"({"status":"ok","info":"online","members":[]})")));
    // The main window is not opened through bringUp, so it is activated here instead.
    QWidget* window = front == QLatin1String("Orvelle") ? w() : bringUp(front);
    QVERIFY(window);
    if (window == w()) {
        QApplication::setActiveWindow(w());
        QVERIFY(QTest::qWaitForWindowActive(w()));
    }
    QWidget* target = window->findChild<QWidget*>(field);
    QVERIFY(target);
    QVERIFY(MenuKeys::isTextField(target));
    // Two lines typed, the cursor at the end of "first": Ctrl+K deletes to the end of the line there.
    if (auto* line = qobject_cast<QLineEdit*>(target)) {
        line->setText(QStringLiteral("firstsecond"));
        // Position 5 is just after "first", so deleting to the end of the line leaves "first".
        line->setCursorPosition(5);
    } else if (auto* text = qobject_cast<QTextEdit*>(target)) {
        text->setPlainText(QStringLiteral("firstsecond"));
        QTextCursor cursor = text->textCursor();
        cursor.setPosition(5);
        text->setTextCursor(cursor);
    }
    target->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), target);
    // Requests sent while setting up the field do not count towards the row's effect.
    svc().clearRequests();

    QTest::keySequence(target, QKeySequence(keys));
    // A request the key would send goes out at once; wait for the one the next key sends after it.
    QTest::keySequence(target, QKeySequence(QStringLiteral("Ctrl+O")));
    QTRY_COMPARE(svc().count("online"), 1);

    // Neither purge nor quit may come from a key typed into a field, whatever the row.
    QCOMPARE(svc().count("purgein"), 0);
    QCOMPARE(svc().count("purgeout"), 0);
    QCOMPARE(f.quits(), 0);
    if (effect == QLatin1String("none")) {
        // "none" means the Ctrl+O marker was the only request sent.
        QCOMPARE(svc().requests().size(), 1);
        // Ctrl+U must not open the profile entry window from a field, unless that window was the
        // one in front already.
        QVERIFY(!topLevel(QStringLiteral("profileEntry")) || front == QLatin1String("profileEntry"));
    } else if (effect.startsWith(QLatin1String("request "))) {
        QCOMPARE(svc().count(effect.section(u' ', 1)), 1);
    } else {
        QTRY_VERIFY(topLevel(effect.section(u' ', 1)));
    }
    // Where this platform binds Ctrl+K to deleting to the end of the line, the field did so.
    const QString typed = qobject_cast<QLineEdit*>(target) ? qobject_cast<QLineEdit*>(target)->text()
                                                           : qobject_cast<QTextEdit*>(target)->toPlainText();
    // Ctrl+U's effect on the text is not checked; every other key, and Ctrl+K where the platform
    // has no such binding, must leave "firstsecond" as typed.
    if (keys == QLatin1String("Ctrl+K") &&
        QKeySequence::keyBindings(QKeySequence::DeleteEndOfLine).contains(QKeySequence(keys)))
        QCOMPARE(typed, QStringLiteral("first"));
    else if (keys != QLatin1String("Ctrl+U"))
        QCOMPARE(typed, QStringLiteral("firstsecond"));
}

// The shortcut labels, and the hint text quoting them, must match the keys the menu actually
// binds.
void TestMenuKeys::labelsNameKeysAsThePlatformDoes() {
    // As the menu shows them.
    const QString profileKey = w()->menuItem("gotoProfile")->shortcut().toString(QKeySequence::NativeText);
    const QString findKey = w()->menuItem("findMembers")->shortcut().toString(QKeySequence::NativeText);
    QCOMPARE(profileKey, QStringLiteral("Ctrl+U"));
    QCOMPARE(findKey, QStringLiteral("Ctrl+F"));
    QCOMPARE(listInfo()->text(), QStringLiteral("Choose from the menu, or Ctrl+U to enter a SKEV number, or "
                                                "Ctrl+F to enter search words"));
    // Switching away and back sets the hint to a second text, which must quote Ctrl+U the same
    // way.
    memberView()->setCurrentIndex(1);
    memberView()->setCurrentIndex(0);
    QCOMPARE(listInfo()->text(),
             QStringLiteral(
                 "Select a search from the menu or enter a user's profile number directly with Ctrl+U"));
}

void TestMenuKeys::gotoInboxListsInboxAgain_data() {
    QTest::addColumn<bool>("byKey");
    QTest::newRow("Ctrl+I") << true;
    QTest::newRow("menu") << false;
}

// Going to the inbox while search results fill the list with "Inbox" still chosen must ask for the
// inbox again, not keep the results.
void TestMenuKeys::gotoInboxListsInboxAgain() {
    QFETCH(bool, byKey);
    f.signInWithInbox({unreadEntry(QStringLiteral("m1"))});
    QTRY_COMPARE(mBox()->values(4), QStringList{"m1"});
    // Search results listed while "Inbox" stays chosen.
    svc().on("msgsearch", listReply({listEntry(QStringLiteral("s1"), QStringLiteral("77"),
                                               QStringLiteral("1234"), QStringLiteral("y"))}));
    // The search replaces the listed "m1" with "s1", yet view 0 stays chosen, which is the case
    // under test.
    w()->doMSGsearch(QStringLiteral("boots"));
    QCOMPARE(mBox()->values(4), QStringList{"s1"});
    QCOMPARE(msgView()->currentIndex(), 0);
    showTab(Tab::Members);
    svc().clearRequests();
    // The new inbox reply adds "m2", so the list can only show both if a fresh inbox request went
    // out.
    svc().on("inbox", listReply({unreadEntry(QStringLiteral("m1")), unreadEntry(QStringLiteral("m2"))}));

    if (byKey) {
        QApplication::setActiveWindow(w());
        QVERIFY(QTest::qWaitForWindowActive(w()));
        // The key is typed into the focused list, so it goes through the main window's own key
        // handling.
        mBox()->widget()->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_I, kCtrl);
    } else {
        w()->menuItem("gotoInbox")->trigger();
    }

    QTRY_COMPARE(svc().count("inbox"), 1);
    QTRY_COMPARE(mBox()->values(4), (QStringList{"m1", "m2"}));
    QCOMPARE(shownTab(), Tab::Messages);
    // Only the inbox request went out, and the Messages tab came back from Members.
    QCOMPARE(svc().requests().size(), 1);
}

ORVELLE_WINDOW_TEST_MAIN(TestMenuKeys)
#include "tst_menukeys.moc"
