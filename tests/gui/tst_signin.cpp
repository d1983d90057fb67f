// Signing in and out, and the window state each outcome leaves.
#include "replies.h"
#include "windowtest.h"

#include "service/endpoints.h"
#include "service/http.h"
#include "shell/orvelle.h"
#include "ui/widgets.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTimer>

using Reply = FakeService::Reply;

class TestSignIn : public WindowTest {
    Q_OBJECT
    int nameItems() { return int(w()->usersMenu()->actions().size()) - 1; }

private slots:
    void welcomeLine_data();
    void welcomeLine();
    void signInSendsCodeAndStartsPolling();
    void secondSignInAddsNoSecondNameItem();
    void wrongCodeShowsServiceText();
    void unreachableService();
    void otherStatusLeavesStatusLineEmpty();
    void missingMember_data();
    void missingMember();
    void signOut();
    void signOutFailureKeepsSignedIn_data();
    void signOutFailureKeepsSignedIn();
    void signOutHandlesNoEventsWhileWaiting();
    void signInResetsWindow();
};

// Each row sets the nickname, first and last name and member number in the login reply, and gives
// the welcome line the window must show. A non-empty nickname wins ("Bob (1234)"). With no
// nickname the line uses first and last name. With only a last name it is "Smith (1234)". With no
// names at all, two spaces are left before "(1234)".
void TestSignIn::welcomeLine_data() {
    QTest::addColumn<QJsonValue>("nic");
    QTest::addColumn<QString>("fname");
    QTest::addColumn<QString>("lname");
    QTest::addColumn<QJsonValue>("memberId");
    QTest::addColumn<QString>("line");
    QTest::newRow("nickname") << QJsonValue("Bob") << "Robert"
                              << "Smith" << QJsonValue("1234") << "Welcome to Orvelle, Bob (1234)";
    QTest::newRow("first and last") << QJsonValue("") << "Robert"
                                    << "Smith" << QJsonValue("1234")
                                    << "Welcome to Orvelle, Robert Smith (1234)";
    QTest::newRow("last only") << QJsonValue("") << ""
                               << "Smith" << QJsonValue("1234") << "Welcome to Orvelle, Smith (1234)";
    QTest::newRow("no names") << QJsonValue("") << ""
                              << "" << QJsonValue("1234") << "Welcome to Orvelle,  (1234)";
    // The member number arrives as the JSON number 1234 here and must read the same as the string
    // "1234".
    QTest::newRow("number as JSON number") << QJsonValue("Bob") << ""
                                           << "" << QJsonValue(1234) << "Welcome to Orvelle, Bob (1234)";
    // Tags must come through literally; this depends on the PlainText check in welcomeLine.
    QTest::newRow("markup shown as text")
        << QJsonValue("<b>Bo</b>") << ""
        << "" << QJsonValue("1234") << "Welcome to Orvelle, <b>Bo</b> (1234)";
}

void TestSignIn::welcomeLine() {
    QFETCH(QJsonValue, nic);
    QFETCH(QString, fname);
    QFETCH(QString, lname);
    QFETCH(QJsonValue, memberId);
    QFETCH(QString, line);
    // Starts from the fixture's normal login reply and overwrites only the four auth members of
    // the row.
    QJsonObject reply = WindowFixture::loginReply();
    QJsonObject auth = reply["auth"].toObject();
    auth["nic"] = nic;
    auth["fname"] = fname;
    auth["lname"] = lname;
    auth["memberid"] = memberId;
    // toObject() returns a copy, so the edited auth object has to be written back or the reply
    // would go out unchanged.
    reply["auth"] = auth;
    f.signIn(reply);
    QCOMPARE(userInfo()->text(), line);
    QCOMPARE(userInfo()->textFormat(), Qt::PlainText);
    // The stored member number is the text "1234" whether the reply carried it as a string or as a
    // number.
    QCOMPARE(w()->SKEVmemberid(), QStringLiteral("1234"));
}

void TestSignIn::signInSendsCodeAndStartsPolling() {
    f.signIn();
    const FakeService::Request req = svc().last("login");
    // The login request has exactly three form fields; two of them are checked below.
    QCOMPARE(req.fields.size(), 3);
    QCOMPARE(req.field("APPKEY"), Endpoints::appKey());
    QCOMPARE(req.field("USERKEY"), QStringLiteral("ABCD1234"));
    QCOMPARE(req.header("user-agent"), QByteArray("Orvelle/1.4.7"));
    QVERIFY(w()->SKEVconnected());
    QCOMPARE(w()->authKey(), QStringLiteral("KEY-1"));
    QVERIFY(msgCheck()->isActive());
    // After a successful sign-in, message polling runs every 30000 ms.
    QCOMPARE(msgCheck()->interval(), 30000);
    QCOMPARE(w()->userName(), QStringLiteral("Bob"));
    // A first sign-in adds one name item, carrying the object name "Untitled" and the member's
    // nickname.
    QCOMPARE(nameItems(), 1);
    QAction* name = w()->usersMenu()->actions().last();
    QCOMPARE(name->objectName(), QStringLiteral("Untitled"));
    QCOMPARE(name->text(), QStringLiteral("Bob"));
    QVERIFY(!working()->isVisible());
}

void TestSignIn::secondSignInAddsNoSecondNameItem() {
    f.signIn();
    // An OK logout answer is needed for the signed-out state checked next; failing answers leave
    // the member signed in.
    svc().on("logout", okReply());
    f.signOut();
    QVERIFY(!w()->SKEVconnected());
    // The second sign-in returns the name "Robbie". The menu keeps its single "Bob" item, while
    // userName() follows the latest reply.
    f.signIn(WindowFixture::loginReply("KEY-2", "1234", "Robbie"));
    QCOMPARE(nameItems(), 1);
    QCOMPARE(w()->usersMenu()->actions().last()->text(), QStringLiteral("Bob"));
    QCOMPARE(w()->userName(), QStringLiteral("Robbie"));
}

void TestSignIn::wrongCodeShowsServiceText() {
    f.signIn(QJsonObject{{"status", "error"}, {"info", "Invalid auth code"}});
    QVERIFY(!w()->SKEVconnected());
    QCOMPARE(statusInfo()->text(), QStringLiteral("Invalid auth code"));
    // A refused code leaves the mailbox empty and polling off.
    QCOMPARE(mBox()->rowCount(), 0);
    QVERIFY(!msgCheck()->isActive());
    // Only the login request went out; the refusal triggers no follow-up call.
    QCOMPARE(svc().requests().size(), 1);
    QVERIFY(!working()->isVisible());
}

void TestSignIn::unreachableService() {
    // A port nothing listens on.
    qputenv("ORVELLE_API_URL", "https://127.0.0.1:1");
    w()->setAuthCode("ABCD1234");
    const bool connected = w()->SKEVlogin();
    // The fake service's address is restored before any check, so a failing check cannot leave
    // later tests pointing at the dead port.
    svc().exportEnvironment();
    QVERIFY(!connected);
    QCOMPARE(statusInfo()->text(), QStringLiteral("Connection failed in login"));
    QVERIFY(!msgCheck()->isActive());
    QVERIFY(!working()->isVisible());
}

void TestSignIn::otherStatusLeavesStatusLineEmpty() {
    f.signIn(QJsonObject{{"status", "maintenance"}, {"info", "back soon"}});
    QVERIFY(!w()->SKEVconnected());
    // A status other than "error" shows nothing, not even the reply's info text.
    QCOMPARE(statusInfo()->text(), QString());
    QVERIFY(!msgCheck()->isActive());
}

void TestSignIn::missingMember_data() {
    // A path of the form "outer/inner" edits a member of a nested object. A suffix "=text",
    // "=null" or "=object" replaces the member instead of removing it. keySet tells whether the
    // auth key is expected to be stored despite the failure.
    QTest::addColumn<QString>("path"); // "auth", "server", "auth/key", "server/timestamp", ...
    QTest::addColumn<bool>("keySet");
    QTest::newRow("auth") << "auth" << false;
    QTest::newRow("auth as text") << "auth=text" << false;
    QTest::newRow("key") << "auth/key" << false;
    QTest::newRow("key null") << "auth/key=null" << false;
    QTest::newRow("server") << "server" << true;
    QTest::newRow("timestamp") << "server/timestamp" << true;
    QTest::newRow("memberid") << "auth/memberid" << true;
    QTest::newRow("nic as object") << "auth/nic=object" << true;
}

void TestSignIn::missingMember() {
    QFETCH(QString, path);
    QFETCH(bool, keySet);
    QJsonObject reply = WindowFixture::loginReply();
    // With no '=', target is the whole path and kind is empty. For example, "auth/key=null" gives
    // target "auth/key" and kind "null".
    const QString target = path.section('=', 0, 0);
    const QString kind = path.section('=', 1);
    // The Undefined fallback only comes up with an empty kind, and that branch removes the member
    // instead of using the replacement.
    const QJsonValue replacement = kind == "text"     ? QJsonValue("x")
                                   : kind == "null"   ? QJsonValue(QJsonValue::Null)
                                   : kind == "object" ? QJsonValue(QJsonObject{})
                                                      : QJsonValue(QJsonValue::Undefined);
    // The nested object is copied, edited and assigned back, for the same copy reason as in
    // welcomeLine.
    if (target.contains('/')) {
        const QString outer = target.section('/', 0, 0), inner = target.section('/', 1);
        QJsonObject o = reply[outer].toObject();
        if (kind.isEmpty())
            o.remove(inner);
        else
            o[inner] = replacement;
        reply[outer] = o;
    } else if (kind.isEmpty()) {
        reply.remove(target);
    } else {
        reply[target] = replacement;
    }
    f.signIn(reply);
    // Every row, whichever member is broken, expects exactly one box with this text.
    QCOMPARE(f.boxes(), QStringList{"Key error in SKEVlogin"});
    QVERIFY(!w()->SKEVconnected());
    // Rows that break only server or later auth members expect the key to be set; rows that break
    // auth or the key itself expect it empty.
    QCOMPARE(w()->authKey().isEmpty(), !keySet);
    QVERIFY(!working()->isVisible());
}

void TestSignIn::signOut() {
    f.signIn();
    svc().on("logout", Reply::json(QByteArray(R"({"status":"OK"})")));
    f.signOut();
    const FakeService::Request req = svc().last("logout");
    // The logout form carries exactly these two fields, with the key from the sign-in.
    QCOMPARE(req.fields, (QMap<QString, QString>{{"ACTION", "logout"}, {"AUTH", "KEY-1"}}));
    QCOMPARE(req.header("user-agent"), QByteArray("Orvelle/1.4.7"));
    QVERIFY(!w()->SKEVconnected());
    QCOMPARE(w()->authKey(), QString());
    QCOMPARE(statusInfo()->text(), QStringLiteral("Signed out from Orvelle"));
    QVERIFY(!msgCheck()->isActive());
    QCOMPARE(userInfo()->text(), QString());
    // The name item stays in the menu after signing out.
    QCOMPARE(nameItems(), 1);
}

void TestSignIn::signOutFailureKeepsSignedIn_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("stall");
    // Three failing bodies and a stalled reply; none of them may count as a completed sign-out.
    QTest::newRow("empty answer") << QByteArray() << false;
    QTest::newRow("error") << QByteArray(R"({"status":"error","info":"nope"})") << false;
    QTest::newRow("not JSON") << QByteArray("oops") << false;
    QTest::newRow("time-out") << QByteArray() << true;
}

void TestSignIn::signOutFailureKeepsSignedIn() {
    QFETCH(QByteArray, body);
    QFETCH(bool, stall);
    f.signIn();
    // The transfer time-out is short, so the stalled row fails quickly instead of holding up the
    // run.
    Http::setTransferTimeout(300);
    svc().on("logout", stall ? Reply::stalled() : Reply::bytes(body, "application/json"));
    f.signOut();
    QVERIFY(w()->SKEVconnected());
    QCOMPARE(w()->authKey(), QStringLiteral("KEY-1"));
    QCOMPARE(statusInfo()->text(), QStringLiteral("Error: signout not complete"));
    // Polling stays off even though the member remains signed in with the old key.
    QVERIFY(!msgCheck()->isActive());
    QVERIFY(!working()->isVisible());
}

void TestSignIn::signOutHandlesNoEventsWhileWaiting() {
    f.signIn();
    // A wait that let timers run would run this one well within the time the reply is held back.
    svc().on("logout", okReply().delayed(300));
    bool timerRan = false;
    // This zero-delay timer is due at once; it can only fire if something processes events.
    QTimer::singleShot(0, w(), [&] { timerRan = true; });
    f.signOut();
    // The timer has not run, so signOut waited for the delayed reply without dispatching events.
    QVERIFY(!timerRan);
    QVERIFY(!w()->SKEVconnected());
    // Once control is back in the test's event loop, the pending timer fires.
    QTRY_VERIFY(timerRan);
}

void TestSignIn::signInResetsWindow() {
    // Puts one entry in the mailbox and fills the message, preview and new-message texts, so the
    // clearing can be seen.
    f.listMailbox({readEntry("m1", "1", w()->SKEVmemberid())});
    messageText()->setPlainText("old");
    previewInfo()->setText("old");
    newMsgInfo()->setText("You have 3 new messages");
    // The sign-in is made to fail: the window is emptied even when the login is refused.
    svc().on("login", errorReply("x"));
    w()->setAuthCode("ABCD1234");
    w()->SKEVlogin();
    QCOMPARE(mBox()->rowCount(), 0);
    // The entry's id no longer maps to any row; -1 means not found.
    QCOMPARE(w()->mailboxRowById("m1"), -1);
    QCOMPARE(messageText()->toPlainText(), QString());
    QCOMPARE(previewInfo()->text(), QString());
    QCOMPARE(newMsgInfo()->text(), QString());
}

ORVELLE_WINDOW_TEST_MAIN(TestSignIn)
#include "tst_signin.moc"
