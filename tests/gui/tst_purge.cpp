// Commands on whole mailboxes: purges, purge and quit, filing read messages, the history command.
#include "shell/orvelle.h"
#include "ui/messagebox.h"

#include "duringrequest.h"
#include "replies.h"
#include "windowtest.h"

#include "service/listcolumns.h"

#include <QAction>
#include <QJsonArray>
#include <QLabel>
#include <QTest>

using Reply = FakeService::Reply;
// Registers Reply with Qt's meta-type system so data tables can hold it in columns and QFETCH can
// read it back out.
Q_DECLARE_METATYPE(FakeService::Reply)

namespace {

// Every request since the last clear, as ACTION, or ACTION:ID when it carries an "ID".
QStringList sentActions() {
    QStringList actions;
    for (const FakeService::Request& r : WindowFixture::service().requests()) {
        QString a = r.action;
        // Appending the ID lets rows compare reload targets directly: a history listing for member
        // 77 reads "history:77", and a folder listing for the item whose data is F9 reads
        // "folder:F9".
        if (r.fields.contains(QStringLiteral("ID"))) a += QLatin1Char(':') + r.field("ID");
        actions.append(a);
    }
    return actions;
}

// Builds the whole field map of a request that carries only the key and the action. Tests compare
// entire maps against it, so any extra field sent with a purge or filing request fails the
// comparison.
QMap<QString, QString> plainFields(const char* action) {
    return {{QStringLiteral("AUTH"), QStringLiteral("KEY-1")},
            {QStringLiteral("ACTION"), QLatin1String(action)}};
}

} // namespace

// Tests the menu commands that act on whole mailboxes: purging the inbox or sent box,
// purge-and-quit, filing read messages and showing a member's history. Each test drives the window
// through its menu actions and checks the requests the fake service records, the message boxes the
// fixture collected, the status line and the mailbox table.
class TestPurge : public WindowTest {
    Q_OBJECT
private slots:
    void init();

    void purgeReloadsShownBox_data();
    void purgeReloadsShownBox();
    void purgeFailures_data();
    void purgeFailures();
    void purgeNotReportedAfterFailedReauth();

    void quitPurgeSignedIn_data();
    void quitPurgeSignedIn();
    void quitPurgeSignedOut();
    void quitPurgeAfterSignOutDuringWait();

    void saveReadReloadsShownView_data();
    void saveReadReloadsShownView();
    void saveReadFailures_data();
    void saveReadFailures();

    void getHistory_data();
    void getHistory();

private:
    void showView(int index);
    void trigger(const char* item);
    void addListedRow();
};

// QtTest runs this before every test function and every data row. Every listing action gets a
// well-formed reply, so any reload a command triggers succeeds. Sign-in then clears the recorded
// requests, so each test counts only from zero.
void TestPurge::init() {
    f.make();
    WindowFixture::service().on("inbox", listReply());
    WindowFixture::service().on("outbox", listReply());
    WindowFixture::service().on("starmsgs", listReply());
    WindowFixture::service().on("favemsgs", listReply());
    WindowFixture::service().on("folder", listReply());
    WindowFixture::service().on("history", listReply());
    WindowFixture::service().on("newmsgs", listReply());
    QVERIFY(f.signInAndClear());
}

// Selects a view without listing it, so only what the command itself sends is seen.
void TestPurge::showView(int index) {
    // While the blocker lives, setCurrentIndex emits no change signal, so the window does not send
    // a listing request for the new view.
    QSignalBlocker quiet(msgView());
    msgView()->setCurrentIndex(index);
}

void TestPurge::trigger(const char* item) {
    QAction* action = w()->menuItem(QLatin1String(item));
    // On a missing item, QVERIFY records the failure and returns from this helper only. The
    // calling test then goes on and fails on its own checks.
    QVERIFY(action);
    action->trigger();
}

void TestPurge::addListedRow() {
    // Leaves one row whose preview cell reads "kept". Failure tests look for it afterwards to
    // prove the table was neither cleared nor reloaded.
    QJsonObject entry = readEntry(QStringLiteral("900"), QStringLiteral("7"), w()->SKEVmemberid());
    entry.insert(QStringLiteral("preview"), QStringLiteral("kept"));
    f.listMailbox({entry});
}

// Only purging the box that is shown reloads it. Purging the inbox while view 0 is shown sends
// "purgein" and then "inbox", but with the starred view (2) shown, only "purgein" is sent.
void TestPurge::purgeReloadsShownBox_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("view");
    QTest::addColumn<QStringList>("sent");

    QTest::newRow("inbox purged, inbox shown") << "purgeIn" << 0 << QStringList{"purgein", "inbox"};
    QTest::newRow("inbox purged, sent shown") << "purgeIn" << 1 << QStringList{"purgein"};
    QTest::newRow("inbox purged, starred shown") << "purgeIn" << 2 << QStringList{"purgein"};
    QTest::newRow("sent purged, sent shown") << "purgeSent" << 1 << QStringList{"purgeout", "outbox"};
    QTest::newRow("sent purged, inbox shown") << "purgeSent" << 0 << QStringList{"purgeout"};
}

void TestPurge::purgeReloadsShownBox() {
    QFETCH(QString, item);
    QFETCH(int, view);
    QFETCH(QStringList, sent);
    WindowFixture::service().on("purgein", okReply());
    WindowFixture::service().on("purgeout", okReply());
    showView(view);
    trigger(item.toLatin1().constData());

    QCOMPARE(sentActions(), sent);
    // Only the first request, the purge itself, must carry exactly the key and the action.
    QCOMPARE(WindowFixture::service().requests().first().fields,
             plainFields(sent.first().toLatin1().constData()));
    QCOMPARE(statusInfo()->text(), QStringLiteral("Mailbox purged"));
    QVERIFY(f.boxes().isEmpty());
    // Purging never switches the view away from the one shown before.
    QCOMPARE(msgView()->currentIndex(), view);
}

// The rows fall into groups. An error with text info shows that text on the status line and opens
// no box. No reply, non-JSON text or a JSON array gives "Connection failed". A status that is not
// a string opens a box naming callSKEVapi with the raw reply, plus "Connection failed". An "error"
// status whose info is missing or is not text opens a box naming the command, with an empty status
// line.
void TestPurge::purgeFailures_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("view");
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("status");

    const QStringList none;
    const QStringList inKeyError{QStringLiteral("Key error in purgeIn")};
    const QStringList outKeyError{QStringLiteral("Key error in purgeOut")};
    QTest::newRow("inbox: error") << "purgeIn" << 0 << errorReply("Inbox is locked") << none
                                  << "Inbox is locked";
    QTest::newRow("inbox: empty answer") << "purgeIn" << 0 << Reply::empty() << none << "Connection failed";
    QTest::newRow("inbox: not JSON") << "purgeIn" << 0 << Reply::text("Bad gateway") << none
                                     << "Connection failed";
    QTest::newRow("inbox: JSON array")
        << "purgeIn" << 0 << Reply::json(QByteArray("[1]")) << none << "Connection failed";
    QTest::newRow("inbox: status null")
        << "purgeIn" << 0 << Reply::json(QByteArray(R"({"status":null})"))
        << QStringList{QStringLiteral(R"(Key error in callSKEVapi; result = {"status":null})")}
        << "Connection failed";
    QTest::newRow("inbox: status is an object")
        << "purgeIn" << 0 << Reply::json(QByteArray(R"({"status":{}})"))
        << QStringList{QStringLiteral(R"(Key error in callSKEVapi; result = {"status":{}})")}
        << "Connection failed";
    QTest::newRow("inbox: error without info")
        << "purgeIn" << 0 << Reply::json(QByteArray(R"({"status":"error"})")) << inKeyError << "";
    QTest::newRow("inbox: info is a Boolean")
        << "purgeIn" << 0 << Reply::json(QByteArray(R"({"status":"error","info":true})")) << inKeyError << "";
    QTest::newRow("sent: error") << "purgeSent" << 1 << errorReply("Try later") << none << "Try later";
    QTest::newRow("sent: empty answer") << "purgeSent" << 1 << Reply::empty() << none << "Connection failed";
    QTest::newRow("sent: error without info")
        << "purgeSent" << 1 << Reply::json(QByteArray(R"({"status":"error"})")) << outKeyError << "";
    // A null reads as empty text: the error is told, with nothing to say.
    QTest::newRow("sent: info null") << "purgeSent" << 1
                                     << Reply::json(QByteArray(R"({"status":"error","info":null})"))
                                     << QStringList() << "";
}

void TestPurge::purgeFailures() {
    QFETCH(QString, item);
    QFETCH(int, view);
    QFETCH(Reply, reply);
    QFETCH(QStringList, boxes);
    QFETCH(QString, status);
    // The menu item and the service action differ in case: purgeIn sends "purgein" and purgeSent
    // sends "purgeout".
    WindowFixture::service().on(item == QLatin1String("purgeIn") ? "purgein" : "purgeout", reply);
    showView(view);
    addListedRow();
    trigger(item.toLatin1().constData());

    // A single request means no reload follows a failed purge.
    QCOMPARE(WindowFixture::service().requests().size(), 1);
    QCOMPARE(f.boxes(), boxes);
    QCOMPARE(statusInfo()->text(), status);
    // The row added before the command is still there, unchanged, whatever the failure.
    QCOMPARE(mBox()->rowCount(), 1);
    QCOMPARE(mBox()->cellText(0, MailboxColumn::Preview), QStringLiteral("kept"));
}

// A "reauth" status makes the window try to sign in again. Here that login is refused, so the
// purge is dropped and not retried, and one connection error is shown.
void TestPurge::purgeNotReportedAfterFailedReauth() {
    WindowFixture::service().on("purgein", Reply::json(QByteArray(R"({"status":"reauth"})")));
    WindowFixture::service().on("login", errorReply("Unknown auth code"));
    trigger("purgeIn");

    QCOMPARE(sentActions(), (QStringList{"purgein", "login"}));
    QCOMPARE(f.boxes(), QStringList{QStringLiteral("Error: unable to connect to SKEV")});
    // The purge was not carried out, and the status line says why.
    QCOMPARE(statusInfo()->text(), QStringLiteral("Error: unable to connect to SKEV"));
}

// Whatever the purges return, the sign-out request is still sent and the application quits. Only a
// failed sign-out leaves the window connected, with its own status text.
void TestPurge::quitPurgeSignedIn_data() {
    QTest::addColumn<Reply>("purgeIn");
    QTest::addColumn<Reply>("purgeOut");
    QTest::addColumn<Reply>("logout");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QString>("status");

    QTest::newRow("all done") << okReply() << okReply() << okReply() << false << "Signed out from Orvelle";
    QTest::newRow("purges refused") << errorReply("No") << errorReply("No") << okReply() << false
                                    << "Signed out from Orvelle";
    QTest::newRow("purges unanswered")
        << Reply::empty() << Reply::text("<html>") << okReply() << false << "Signed out from Orvelle";
    QTest::newRow("purges without status")
        << Reply::json(QByteArray(R"({"status":null})")) << Reply::json(QByteArray(R"({"info":1})"))
        << okReply() << false << "Signed out from Orvelle";
    QTest::newRow("sign-out fails") << okReply() << okReply() << errorReply("No") << true
                                    << "Error: signout not complete";
}

void TestPurge::quitPurgeSignedIn() {
    QFETCH(Reply, purgeIn);
    QFETCH(Reply, purgeOut);
    QFETCH(Reply, logout);
    QFETCH(bool, connected);
    QFETCH(QString, status);
    WindowFixture::service().on("purgein", purgeIn);
    WindowFixture::service().on("purgeout", purgeOut);
    WindowFixture::service().on("logout", logout);
    trigger("quitPurge");

    // The order is fixed: each purge is answered before the next request goes out, and sign-out
    // comes last.
    QCOMPARE(sentActions(), (QStringList{"purgein", "purgeout", "logout"}));
    const QList<FakeService::Request> sent = WindowFixture::service().requests();
    QCOMPARE(sent[0].fields, plainFields("purgein"));
    QCOMPARE(sent[1].fields, plainFields("purgeout"));
    // Only the key is checked on the sign-out request; its other fields are not compared.
    QCOMPARE(sent[2].field("AUTH"), QStringLiteral("KEY-1"));
    // The fixture counts quit requests, and the command quits once even when the sign-out fails.
    QCOMPARE(f.quits(), 1);
    QCOMPARE(w()->SKEVconnected(), connected);
    QCOMPARE(statusInfo()->text(), status);
    // The periodic message check must not stay active after the command.
    QVERIFY(!msgCheck()->isActive());
    // Only the envelope's own box for a reply without a status; the purges themselves report nothing.
    for (const QString& box : f.boxes())
        QVERIFY2(box.startsWith(QLatin1String("Key error in callSKEVapi")), qPrintable(box));
}

void TestPurge::quitPurgeSignedOut() {
    // Rebuilds the window without signing in. With no session, nothing is sent, but the
    // application still quits once without any box.
    f.make();
    trigger("quitPurge");
    QCOMPARE(WindowFixture::service().requests().size(), 0);
    QCOMPARE(f.quits(), 1);
    QVERIFY(f.boxes().isEmpty());
}

void TestPurge::quitPurgeAfterSignOutDuringWait() {
    // Signing out while the purge waits must not turn the sign-out of the command into a new sign-in.
    WindowFixture::service().on("purgeout", okReply());
    WindowFixture::service().on("logout", okReply());
    // When the "purgein" request arrives, the login menu item is triggered, which signs out while
    // the purge is still unanswered. Only then is the purge answered. The expected order shows
    // that the outbox purge still goes out, but the command's own sign-out is not sent a second
    // time.
    answerAfterStep(
        WindowFixture::service(), actionIs("purgein"),
        [this] { w()->menuItem(QStringLiteral("login"))->trigger(); },
        [](const FakeService::Request&) { return okReply(); });
    trigger("quitPurge");

    QCOMPARE(sentActions(), (QStringList{"purgein", "logout", "purgeout"}));
    QVERIFY(!w()->SKEVconnected());
    QCOMPARE(f.quits(), 1);
}

// View indices are: 0 inbox, 1 sent, 2 starred, 3 favourites, 4 history, 5 search results and 6
// the folder the test inserts. "member" is the preview ID. History reloads only with a member in
// view, and search results never reload. Where nothing reloads, the added row must remain.
void TestPurge::saveReadReloadsShownView_data() {
    QTest::addColumn<int>("view");
    QTest::addColumn<QString>("member");
    QTest::addColumn<QStringList>("reload");
    QTest::addColumn<bool>("keepsRows");

    QTest::newRow("inbox") << 0 << "" << QStringList{"inbox"} << false;
    QTest::newRow("sent") << 1 << "" << QStringList{"outbox"} << false;
    QTest::newRow("starred") << 2 << "" << QStringList{"starmsgs"} << false;
    QTest::newRow("favourites") << 3 << "" << QStringList{"favemsgs"} << false;
    QTest::newRow("history is listed again") << 4 << "77" << QStringList{"history:77"} << false;
    QTest::newRow("history with nobody in view") << 4 << "" << QStringList{} << true;
    QTest::newRow("search results stay") << 5 << "77" << QStringList{} << true;
    QTest::newRow("folder") << 6 << "" << QStringList{"folder:F9"} << false;
}

void TestPurge::saveReadReloadsShownView() {
    QFETCH(int, view);
    QFETCH(QString, member);
    QFETCH(QStringList, reload);
    QFETCH(bool, keepsRows);
    {
        QSignalBlocker quiet(msgView());
        // Adds a folder entry whose item data "F9" becomes the ID of the folder reload. Signals
        // are blocked so that inserting it sends no listing.
        msgView()->insertItem(6, QStringLiteral("Work"), QStringLiteral("F9"));
    }
    showView(view);
    // The history reload takes its ID from here: "77" becomes "history:77", while an empty ID
    // leaves the history view unlisted.
    w()->setPreviewID(member);
    addListedRow();
    WindowFixture::service().on("FILEIN", okReply());
    WindowFixture::service().on("FILEOUT", okReply());
    trigger("saveReadMessages");

    // On success, both filing requests always go out, inbox first and then sent, before any reload
    // of the shown view.
    QCOMPARE(sentActions(), QStringList({"FILEIN", "FILEOUT"}) + reload);
    const QList<FakeService::Request> sent = WindowFixture::service().requests();
    QCOMPARE(sent[0].fields, plainFields("FILEIN"));
    QCOMPARE(sent[1].fields, plainFields("FILEOUT"));
    QVERIFY(statusInfo()->text().isEmpty());
    QVERIFY(f.boxes().isEmpty());
    // Rows are only checked where no reload happens. After a reload, the table's contents depend
    // on the listing reply instead.
    if (keepsRows) QCOMPARE(mBox()->rowCount(), 1);
}

// A failure on the first request stops the command before FILEOUT is sent. A failure on the second
// happens after both were sent. An error with no text info opens one box named after the command
// rather than after each request.
void TestPurge::saveReadFailures_data() {
    QTest::addColumn<Reply>("fileIn");
    QTest::addColumn<Reply>("fileOut");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("status");

    const QStringList none;
    const QStringList keyError{QStringLiteral("Key error in saveReadMessages")};
    const QStringList first{"FILEIN"};
    const QStringList both{"FILEIN", "FILEOUT"};
    QTest::newRow("first refused") << errorReply("Nothing to file") << okReply() << first << none
                                   << "Nothing to file";
    QTest::newRow("first unanswered") << Reply::empty() << okReply() << first << none << "Connection failed";
    QTest::newRow("first without status")
        << Reply::json(QByteArray(R"({"status":null})")) << okReply() << first
        << QStringList{QStringLiteral(R"(Key error in callSKEVapi; result = {"status":null})")}
        << "Connection failed";
    QTest::newRow("first error without info")
        << Reply::json(QByteArray(R"({"status":"error"})")) << okReply() << first << keyError << "";
    QTest::newRow("second refused") << okReply() << errorReply("Sent box busy") << both << none
                                    << "Sent box busy";
    QTest::newRow("second not JSON") << okReply() << Reply::text("oops") << both << none
                                     << "Connection failed";
    QTest::newRow("second info is an object")
        << okReply() << Reply::json(QByteArray(R"({"status":"error","info":{}})")) << both << keyError << "";
}

void TestPurge::saveReadFailures() {
    QFETCH(Reply, fileIn);
    QFETCH(Reply, fileOut);
    QFETCH(QStringList, sent);
    QFETCH(QStringList, boxes);
    QFETCH(QString, status);
    WindowFixture::service().on("FILEIN", fileIn);
    WindowFixture::service().on("FILEOUT", fileOut);
    showView(0);
    addListedRow();
    trigger("saveReadMessages");

    QCOMPARE(sentActions(), sent);
    QCOMPARE(f.boxes(), boxes);
    QCOMPARE(statusInfo()->text(), status);
    // No reload follows a failed filing, so the row added before the command stays.
    QCOMPARE(mBox()->rowCount(), 1);
}

// On the Messages tab, the member in view is used even when another member is selected (55, not
// 77). On the Members and Events tabs, the selected member is used, with no fallback to the one in
// view. An empty ID sends nothing, but the view and tab still change.
void TestPurge::getHistory_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("selectedMember");
    QTest::addColumn<QString>("inView");
    QTest::addColumn<int>("startView");
    QTest::addColumn<QStringList>("sent");

    QTest::newRow("Messages tab") << 0 << ""
                                  << "55" << 0 << QStringList{"history:55"};
    QTest::newRow("Messages tab keeps the member in view") << 0 << "77"
                                                           << "55" << 0 << QStringList{"history:55"};
    QTest::newRow("Members tab takes the selected member") << 1 << "77"
                                                           << "55" << 0 << QStringList{"history:77"};
    QTest::newRow("Events tab takes the selected member") << 2 << "77"
                                                          << "" << 2 << QStringList{"history:77"};
    QTest::newRow("nobody in view") << 0 << ""
                                    << "" << 0 << QStringList{};
    QTest::newRow("Members tab, nobody selected") << 1 << ""
                                                  << "55" << 0 << QStringList{};
    QTest::newRow("history shown, another member selected") << 1 << "77"
                                                            << "55" << 4 << QStringList{"history:77"};
}

void TestPurge::getHistory() {
    QFETCH(int, tab);
    QFETCH(QString, selectedMember);
    QFETCH(QString, inView);
    QFETCH(int, startView);
    QFETCH(QStringList, sent);
    // Changing tabs, views or members may request a preview. Giving it a reply keeps such requests
    // from hanging, and the checks ignore them.
    WindowFixture::service().on("preview", errorReply("no preview"));
    modePanel()->setCurrentIndex(tab);
    showView(startView);
    w()->setCurrentMember(selectedMember);
    w()->setPreviewID(inView);
    // Drops the requests the setup produced, so only those sent by the command remain.
    WindowFixture::service().clearRequests();
    trigger("getHistory");

    QCOMPARE(msgView()->currentIndex(), 4);
    QCOMPARE(shownTab(), Tab::Messages);
    QStringList histories;
    // Only history requests are compared, because the command may also send preview or other
    // requests while switching to the history view.
    for (const QString& a : sentActions())
        if (a.startsWith(QLatin1String("history"))) histories.append(a);
    QCOMPARE(histories, sent);
    QVERIFY(f.boxes().isEmpty());
}

// The moc include after this line is needed because a Q_OBJECT class is declared in this .cpp file
// rather than in a header.
ORVELLE_WINDOW_TEST_MAIN(TestPurge)
#include "tst_purge.moc"
