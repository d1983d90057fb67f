// The main window's layout, tabs and menu bar.
#include "inmodal.h"
#include "replies.h"
#include "windowtest.h"

#include "settings/preferences.h"
#include "shell/draftkeeper.h"
#include "shell/orvelle.h"
#include "ui/messagebox.h"
#include "ui/widgets.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QStyle>
#include <QTabBar>
#include <QTest>
#include <QTimeZone>

using Reply = FakeService::Reply;

// Each private slot checks one behaviour of the main window. The window comes from w(), the fake
// service from svc() and the test fixture from f.
class TestMainWindow : public WindowTest {
    Q_OBJECT
    QByteArray preferencesFile() {
        QFile file(f.userFolder() + "/com.skev.orvelle.ini");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }

private slots:
    void initialStates();
    void captionsAreNotClipped();
    void dateCellsFitTheirColumns_data();
    void dateCellsFitTheirColumns();
    void windowCannotBeClosed();
    void windowGoesCleanlyWithTypingAndSettingsOpen();
    void eventsTabFetchesCalendarOnce();
    void tabChangeEndsReply();
    void membersTabArmsSendForSelectedMember();
    void messagesTabFollowsSelectedRow();
    void menuItems_data();
    void menuItems();
    void shortcutRuleForSignIn_data();
    void shortcutRuleForSignIn();
    void signInToggles();
    void quitWhileSignedOutSendsNothing();
    void quitSignsOutFirst();
    void autoConnectTogglesAndSaves();
    void nameItemDoesNothing();
    void realMessageBoxIsModal();
    void realMessageBoxShowsServiceTextAsPlainText();
};

// Checks the window as it stands right after it is made: three tabs in a fixed order with Messages
// shown, the folder list, the mailbox and member headings, every control that needs a chosen row
// disabled, and the member id still "0".
void TestMainWindow::initialStates() {
    QCOMPARE(modePanel()->count(), 3);
    QCOMPARE(modePanel()->tabText(0), QStringLiteral("Messages"));
    QCOMPARE(modePanel()->tabText(1), QStringLiteral("Members"));
    QCOMPARE(modePanel()->tabText(2), QStringLiteral("Events"));
    QCOMPARE(shownTab(), Tab::Messages);
    QStringList views;
    for (int i = 0; i < msgView()->count(); ++i)
        views << msgView()->itemText(i);
    QCOMPARE(views, (QStringList{"Inbox", "Sent", "Starred", "Favourites", "History", "Search ...",
                                 "Get folders..."}));
    // The mailbox holds six fields per row but counts four columns. Columns 4 and 5 must also
    // report hidden, so the extra fields never show as columns.
    QCOMPARE(mBox()->fieldCount(), 6);
    QCOMPARE(mBox()->columnCount(), 4);
    QVERIFY(mBox()->isColumnHidden(4) && mBox()->isColumnHidden(5));
    QCOMPARE(mBox()->headingText(1), QStringLiteral("From"));
    QCOMPARE(mBox()->headingText(3), QStringLiteral("Message"));
    QCOMPARE(memberResults()->headingText(4), QStringLiteral("Last online"));
    QVERIFY(eventList()->isColumnHidden(2));
    QVERIFY(!msgDelete()->isEnabled());
    QVERIFY(!noteAdd()->isEnabled());
    QVERIFY(!sendMessage()->isEnabled());
    QCOMPARE(sendMessage()->text(), QStringLiteral("Send"));
    QVERIFY(sendMessage()->isDefault());
    // Every one of these widgets belongs to a state reached later (an event, an attachment, a
    // request in progress), so all of them start hidden.
    QVERIFY(launchCalendar()->isHidden() && attachProfile()->isHidden() && attachmentList()->isHidden() &&
            launchWeb()->isHidden() && working()->isHidden() && eventDesc()->isHidden());
    QVERIFY(!calView()->isEnabled());
    QCOMPARE(calView()->text(), QStringLiteral("View on SKEV"));
    QCOMPARE(newMsgInfo()->text(), QStringLiteral("You have 0 new messages"));
    QCOMPARE(msgDelete()->toolTip(), QStringLiteral("Delete highlighted message from mailbox"));
    QCOMPARE(msgDelete()->accessibleDescription(), msgDelete()->toolTip());
    QCOMPARE(refreshMailbox()->toolTip(), QStringLiteral("Refresh mailbox"));
    QCOMPARE(previewPic()->toolTip(), QStringLiteral("Double click to view profile"));
    QVERIFY(!thumbnail()->backdrop().isNull());
    QVERIFY(!refreshMailbox()->icon().isNull());
    QVERIFY(!msgCheck()->isActive());
    // The check timer exists with a 30000 ms (30 second) interval but is not running in the
    // initial state.
    QCOMPARE(msgCheck()->interval(), 30000);
    QVERIFY(statusInfo()->font().italic());
    QVERIFY(userInfo()->font().bold());
    // The window has no member id yet, so it reports "0".
    QCOMPARE(w()->SKEVmemberid(), QStringLiteral("0"));
}

// Each locale formats dates differently. C's short time adds seconds, en_US adds AM or PM, and
// de_DE and fr_FR use long month abbreviations. Any of these can widen a date cell.
void TestMainWindow::dateCellsFitTheirColumns_data() {
    QTest::addColumn<QString>("locale");
    // C's short time carries seconds; en_US has AM and PM; de_DE and fr_FR have long month abbreviations.
    for (const char* locale : {"C.UTF-8", "en_GB", "en_US", "de_DE", "fr_FR"})
        QTest::newRow(locale) << QString::fromLatin1(locale);
}

// Fills both the mailbox and the member list with twelve dates formatted under the locale being
// tested. It then measures every date cell with the view's own font and checks that the text fits
// inside its column's section, less the margin the view keeps on each side.
void TestMainWindow::dateCellsFitTheirColumns() {
    QFETCH(QString, locale);
    // The default locale applies to the formatting done while the rows are filled. It is reset at
    // the line after showMemberList, before any check runs, so a failing check never leaves the
    // locale changed for later tests.
    QLocale::setDefault(QLocale(locale));
    // The program's own listings: a message and a member's last sign-in late on the 28th of every month.
    QJsonArray inbox;
    QJsonArray members;
    for (int month = 1; month <= 12; ++month) {
        // 22:58:59 gives two-digit hours, minutes and seconds, and a PM time in 12-hour locales.
        // Using every month brings in every month name.
        const qint64 t =
            QDateTime(QDate(2026, month, 28), QTime(22, 58, 59), QTimeZone::utc()).toSecsSinceEpoch();
        inbox.append(unreadEntry(QString::number(month), QStringLiteral("77"), t));
        members.append(QJsonObject{{"memberid", QString::number(month)},
                                   {"nic", "Sam"},
                                   {"country", "UK"},
                                   {"online", "n"},
                                   {"last_logon", QString::number(t)}});
    }
    // Fixes the window's time offset at zero before any row is built, so the rows do not depend on
    // an offset left by earlier code.
    w()->setTimeOffset(0);
    svc().on("inbox", listReply(inbox));
    w()->mailboxFetch();
    // The online list answer carries the same twelve stamps in each member's last_logon field, as
    // seconds in text.
    svc().on("online", Reply::json(QJsonObject{{"status", "ok"}, {"info", "online"}, {"members", members}}));
    w()->showMemberList("online");
    QLocale::setDefault(QLocale::system());
    QCOMPARE(mBox()->rowCount(), 12);
    QCOMPARE(memberResults()->rowCount(), 12);

    // Pairs each list with the column that holds its dates, so one measuring loop covers both the
    // mailbox and the member list.
    const struct {
        ListBox* list;
        int column;
    } cells[] = {{mBox(), MailboxColumn::Date}, {memberResults(), MemberColumn::LastOnline}};
    for (const auto& c : cells) {
        QWidget* view = c.list->widget();
        // What an item view leaves of a column for its text: a margin each side.
        const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        const int room = c.list->header()->sectionSize(c.column) - 2 * margin;
        const QFontMetrics metrics(view->font());
        for (int row = 0; row < c.list->rowCount(); ++row) {
            const QString text = c.list->cellText(row, c.column);
            // On failure the message names the view, the text, its width and the room it had, so
            // the locale and month that overflowed can be read from the log.
            QVERIFY2(metrics.horizontalAdvance(text) <= room,
                     qPrintable(QStringLiteral("%1: \"%2\" is %3 px, the column has %4")
                                    .arg(view->objectName(), text)
                                    .arg(metrics.horizontalAdvance(text))
                                    .arg(room)));
        }
    }
}

// Checks the widest text each widget is expected to show against its width. The 8 px extra on the
// buttons allows for their frame. "999 new messages" is a three-digit count, and "Send to 1234567"
// is a seven-digit member number.
void TestMainWindow::captionsAreNotClipped() {
    const auto fits = [](QWidget* widget, const QString& text, int extra) {
        return widget->fontMetrics().horizontalAdvance(text) + extra <= widget->width();
    };
    QVERIFY(fits(newMsgInfo(), "You have 999 new messages", 0));
    QVERIFY(fits(calView(), calView()->text(), 8));
    QVERIFY(fits(sendMessage(), "Send to 1234567", 8));
    // The folder list may be up to 6 px shorter than its size hint before the check fails.
    QVERIFY(msgView()->sizeHint().height() <= msgView()->height() + 6);
    // The right edge of each of the three tabs must lie inside the panel, so no tab is cut off or
    // scrolled away.
    for (int i = 0; i < 3; ++i)
        QVERIFY(modePanel()->tabBar()->tabRect(i).right() < modePanel()->width());
}

// The flags leave only the minimise button. A close request is refused: close() returns false and
// the window stays visible.
void TestMainWindow::windowCannotBeClosed() {
    QVERIFY(!(w()->windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(!(w()->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(w()->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!w()->close());
    QVERIFY(w()->isVisible());
}

// The settings window is a window of its own that works on the main window's fields; the composer's
// draft keeper watches its text. Neither may outlive the main window or act while it goes.
void TestMainWindow::windowGoesCleanlyWithTypingAndSettingsOpen() {
    // Opens the settings window from its menu item and finds it among the top-level widgets by
    // object name. The QPointer turns null once that window is deleted.
    w()->menuItem(QStringLiteral("prefsMenu"))->trigger();
    QPointer<QWidget> settings;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == QLatin1String("Settings")) settings = top;
    QVERIFY(settings && settings->isVisible());
    // Typing leaves the draft keeper with pending work. Destroying the fixture while both it and
    // the settings window are alive must delete the settings window too.
    QTest::keyClicks(composer(), QStringLiteral("half a reply"));
    QVERIFY(w()->draftKeeper()->pending());
    f.destroy();
    QVERIFY(settings.isNull());
}

// The calendar request is answered with an error, so showing Events finishes at once. Events hides
// and disables the composer and Send and shows the event description; going back to Messages
// restores all of them.
void TestMainWindow::eventsTabFetchesCalendarOnce() {
    svc().on("calendar", errorReply("none"));
    showTab(Tab::Events);
    QVERIFY(composer()->isHidden() && !composer()->isEnabled());
    QVERIFY(sendMessage()->isHidden() && !sendMessage()->isEnabled());
    QVERIFY(eventDesc()->isVisible());
    showTab(Tab::Messages);
    QVERIFY(composer()->isVisible() && composer()->isEnabled());
    QVERIFY(eventDesc()->isHidden());
    // Leaving Events for Messages with no row selected: Send enabled, caption "Send".
    QVERIFY(sendMessage()->isVisible() && sendMessage()->isEnabled());
    QCOMPARE(sendMessage()->text(), QStringLiteral("Send"));
}

// A reply target set with setMessageIRT is cleared by a tab change in either direction, so a later
// Send is not sent as a reply.
void TestMainWindow::tabChangeEndsReply() {
    w()->setMessageIRT("m42");
    showTab(Tab::Members);
    QCOMPARE(w()->messageIRT(), QString());
    w()->setMessageIRT("m43");
    showTab(Tab::Messages);
    QCOMPARE(w()->messageIRT(), QString());
}

// The member set as current before the tab change becomes the preview id. Send is armed with that
// number in its caption.
void TestMainWindow::membersTabArmsSendForSelectedMember() {
    w()->setCurrentMember("5150");
    showTab(Tab::Members);
    QCOMPARE(w()->previewID(), QStringLiteral("5150"));
    QCOMPARE(sendMessage()->text(), QStringLiteral("Send to 5150"));
    QVERIFY(sendMessage()->isEnabled());
}

// A message from member 77 is added and selected while the Members tab is shown. The selection is
// made with signals blocked, so only the later tab change to Messages can read the row. That
// change must arm Send for 77 and enable Delete and the note button.
void TestMainWindow::messagesTabFollowsSelectedRow() {
    showTab(Tab::Members);
    int row = f.addToMailbox(readEntry("m1", "77", w()->SKEVmemberid()));
    QSignalBlocker block(mBox());
    mBox()->selectRow(row);
    block.unblock();
    showTab(Tab::Messages);
    QCOMPARE(sendMessage()->text(), QStringLiteral("Send to 77"));
    QCOMPARE(w()->previewID(), QStringLiteral("77"));
    QVERIFY(sendMessage()->isEnabled() && msgDelete()->isEnabled() && noteAdd()->isEnabled());
}

// Each row gives the menu's object name, the item's object name, its caption and its shortcut
// text. An empty caption marks a separator, and empty keys give an empty QKeySequence. In captions
// "&" marks the mnemonic and "&&" shows a literal ampersand.
void TestMainWindow::menuItems_data() {
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QKeySequence>("shortcut");
    const struct {
        const char *menu, *item, *caption, *keys;
    } table[] = {
        {"FileMenu", "FileUpload", "Upload photos", ""},
        {"FileMenu", "prefsMenu", "Settings", "Ctrl+,"},
        {"FileMenu", "login", "Sign in/out", "Ctrl+G"},
        {"FileMenu", "gotoInbox", "Go to inbox", "Ctrl+I"},
        {"FileMenu", "getHistory", "Get history", "Ctrl+H"},
        {"FileMenu", "saveReadMessages", "Save read messages", "Ctrl+S"},
        {"FileMenu", "getFolders", "Get folders", "Ctrl+R"},
        {"FileMenu", "purgeIn", "Purge inbox", "Ctrl+K"},
        {"FileMenu", "purgeSent", "Purge sent", "Ctrl+L"},
        {"FileMenu", "quitPurge", "Purge all && quit", "Ctrl+Shift+Q"},
        {"FileMenu", "FileQuit", "&Quit", "Ctrl+Q"},
        {"FileMenu", "aboutMenu", "About Orvelle", ""},
        {"EditMenu", "EditUndo", "&Undo", "Ctrl+Z"},
        {"EditMenu", "UntitledMenu1", "", ""},
        {"EditMenu", "EditCut", "Cu&t", "Ctrl+X"},
        {"EditMenu", "EditCopy", "&Copy", "Ctrl+C"},
        {"EditMenu", "EditPaste", "&Paste", "Ctrl+V"},
        {"EditMenu", "EditClear", "&Delete", ""},
        {"EditMenu", "UntitledMenu0", "", ""},
        {"EditMenu", "EditSelectAll", "Select &All", "Ctrl+A"},
        {"membersMenu", "membersOnline", "Who's online", "Ctrl+O"},
        {"membersMenu", "myVisitors", "My visitors", "Ctrl+Y"},
        {"membersMenu", "gotoProfile", "Go to profile", "Ctrl+U"},
        {"membersMenu", "findMembers", "Find members", "Ctrl+F"},
        {"membersMenu", "msgSearch", "Find messages", "Ctrl+Shift+F"},
        {"usersMenu", "autoConnect", "Auto connect", ""},
    };
    // Rows are named by the item's object name, so a failure names the item.
    for (const auto& r : table)
        QTest::newRow(r.item) << r.menu << r.item << r.caption << QKeySequence(QString::fromLatin1(r.keys));
}

// Looks up the menu and the item by object name, requires the item to be in that menu, and checks
// that it is a separator exactly when the caption is empty. Captions are compared only for real
// items. Every item, separators included, must be enabled.
void TestMainWindow::menuItems() {
    QFETCH(QString, menu);
    QFETCH(QString, item);
    QFETCH(QString, caption);
    QFETCH(QKeySequence, shortcut);
    QMenu* m = w()->menu(menu);
    QVERIFY(m);
    QAction* a = w()->menuItem(item);
    QVERIFY(a);
    QVERIFY(m->actions().contains(a));
    QCOMPARE(a->isSeparator(), caption.isEmpty());
    if (!a->isSeparator()) QCOMPARE(a->text(), caption);
    QCOMPARE(a->shortcut(), shortcut);
    QVERIFY(a->isEnabled());
}

// The empty, seven-character and nine-character codes are all refused. The eight-character code in
// signInToggles is accepted.
void TestMainWindow::shortcutRuleForSignIn_data() {
    QTest::addColumn<QString>("code");
    QTest::newRow("empty") << "";
    QTest::newRow("seven") << "ABCD123";
    QTest::newRow("nine") << "ABCD12345";
}

// Ctrl+G with a refused code shows the settings hint once, sends no request and leaves the window
// signed out. QTRY waits, since the box can come after the key event returns.
void TestMainWindow::shortcutRuleForSignIn() {
    QFETCH(QString, code);
    w()->setAuthCode(code);
    w()->activateWindow();
    QTest::keyClick(w(), Qt::Key_G, Qt::ControlModifier);
    QTRY_COMPARE(f.boxes(),
                 QStringList{"You must enter a valid auth code. Click Settings to authorise Orvelle"});
    QVERIFY(svc().requests().isEmpty());
    QVERIFY(!w()->SKEVconnected());
}

// The same shortcut signs in, then signs out. Each step sends exactly one request.
void TestMainWindow::signInToggles() {
    svc().on("login", Reply::json(WindowFixture::loginReply()));
    svc().on("logout", okReply());
    w()->setAuthCode("ABCD1234");
    QTest::keyClick(w(), Qt::Key_G, Qt::ControlModifier);
    QTRY_VERIFY(w()->SKEVconnected());
    QTest::keyClick(w(), Qt::Key_G, Qt::ControlModifier);
    QTRY_VERIFY(!w()->SKEVconnected());
    QCOMPARE(svc().count("login"), 1);
    QCOMPARE(svc().count("logout"), 1);
}

// Quitting while signed out ends the program once and sends nothing.
void TestMainWindow::quitWhileSignedOutSendsNothing() {
    w()->menuItem("FileQuit")->trigger();
    QCOMPARE(f.quits(), 1);
    QVERIFY(svc().requests().isEmpty());
}

// Requests are cleared after signing in, so the counts cover only what quitting sends.
void TestMainWindow::quitSignsOutFirst() {
    f.signIn();
    svc().clearRequests();
    // Even a failed sign-out ends the program.
    svc().on("logout", Reply::empty());
    QTest::keyClick(w(), Qt::Key_Q, Qt::ControlModifier);
    QTRY_COMPARE(f.quits(), 1);
    QCOMPARE(svc().count("logout"), 1);
}

// Each trigger flips both the saved setting and the check mark, and writes the whole preferences
// file. The file is removed between the triggers, so the second comparison reads a file the second
// trigger wrote, not one left over from the first.
void TestMainWindow::autoConnectTogglesAndSaves() {
    QAction* item = w()->autoConnect();
    QVERIFY(item->isCheckable());
    item->trigger();
    QVERIFY(w()->connectAtStart());
    QVERIFY(item->isChecked());
    // Auth code and user name are empty because neither was set here. audio stays 0.
    QCOMPARE(preferencesFile(), QByteArray("authcode=\nautologin=true\nusername=\naudio=0\n"));
    QFile::remove(f.userFolder() + "/com.skev.orvelle.ini");
    item->trigger();
    QVERIFY(!w()->connectAtStart());
    QVERIFY(!item->isChecked());
    QCOMPARE(preferencesFile(), QByteArray("authcode=\nautologin=false\nusername=\naudio=0\n"));
}

// The user-name item is appended last to the users menu. Its ampersand is doubled so it shows as
// written rather than as a mnemonic. Triggering it sends no request, shows no box and does not
// change the tab.
void TestMainWindow::nameItemDoesNothing() {
    w()->appendUserNameItem("Tom & Jerry");
    QAction* name = w()->usersMenu()->actions().last();
    QCOMPARE(name->objectName(), QStringLiteral("Untitled"));
    QCOMPARE(name->text(), QStringLiteral("Tom && Jerry"));
    name->trigger();
    QVERIFY(svc().requests().isEmpty());
    QVERIFY(f.boxes().isEmpty());
    QCOMPARE(shownTab(), Tab::Messages);
}

// With recording stopped, the auth-code check raises a real modal QMessageBox. The action for the
// modal is armed before the call, because the call does not return until the box is dismissed. The
// lambda checks the box is the active modal widget, keeps its text and accepts it. Recording is
// turned back on before the final comparison.
void TestMainWindow::realMessageBoxIsModal() {
    MessageBox::stopRecording();
    w()->setAuthCode("short");
    QString text;
    actInModal(w(), [&](QWidget* modal) {
        QCOMPARE(modal, QApplication::activeModalWidget());
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        text = box->text();
        box->accept();
    });
    // "short" is not a valid code, so this shows the settings hint and returns once the lambda has
    // accepted the box.
    w()->_login_Action();
    MessageBox::startRecording();
    QCOMPARE(text, QStringLiteral("You must enter a valid auth code. Click Settings to authorise Orvelle"));
}

// What the service and other members write reaches boxes as text: markup in it is neither drawn nor followed.
void TestMainWindow::realMessageBoxShowsServiceTextAsPlainText() {
    // Service text containing HTML tags must reach the box exactly as given and with
    // Qt::PlainText, so the tags are shown as characters, not rendered or loaded.
    const QString text =
        QStringLiteral("Key error in callSKEVapi; result = <img src=\"file:///etc/passwd\"><b>bold</b>");
    MessageBox::stopRecording();
    QString shown;
    // The format starts as AutoText. If the lambda never runs, the PlainText comparison fails.
    Qt::TextFormat format = Qt::AutoText;
    actInModal(w(), [&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        shown = box->text();
        format = box->textFormat();
        box->accept();
    });
    MessageBox::show(text);
    MessageBox::startRecording();
    QCOMPARE(shown, text);
    QCOMPARE(format, Qt::PlainText);
}

// Builds the test's main function for this class.
ORVELLE_WINDOW_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
