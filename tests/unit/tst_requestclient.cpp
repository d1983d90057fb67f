// Signing in and out through the request client, against the fake service: what the client reads from
// the reply, what it keeps in the session, and what it tells the member.
#include "fakeservice.h"

#include "service/endpoints.h"
#include "service/requestclient.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

namespace {

using Reply = FakeService::Reply;

// A full sign-in reply, with auth's members changed as given and those named in `removed` left out.
QJsonObject loginReply(const QJsonObject& auth = {}, const QJsonValue& timestamp = 1700000000,
                       const QStringList& removed = {}) {
    // The defaults leave the nickname empty, so the shown name comes from the first and last name:
    // the "full names" row expects "Ada Byron" built from these members.
    QJsonObject fullAuth{
        {"key", "KEY-7"}, {"nic", ""}, {"fname", "Ada"}, {"lname", "Byron"}, {"memberid", "4711"}};
    // Each member of auth replaces the default of the same name, and a member with a new name is
    // added beside the defaults.
    for (auto it = auth.begin(); it != auth.end(); ++it)
        fullAuth[it.key()] = it.value();
    // Removal runs after the overrides, so a name given both in auth and in removed ends up absent
    // from the reply.
    for (const QString& name : removed)
        fullAuth.remove(name);
    // The timestamp goes in as a QJsonValue so that rows can pass text, a number or
    // QJsonValue::Undefined for the "no timestamp" row.
    return QJsonObject{
        {"status", "ok"}, {"auth", fullAuth}, {"server", QJsonObject{{"timestamp", timestamp}}}};
}

// A full reply with default auth and timestamp that lacks just one auth member;
// withoutMember("memberid") still carries the key KEY-7.
QJsonObject withoutMember(const QString& name) {
    return loginReply({}, 1700000000, {name});
}

// Compact JSON bytes, handed to the fake service as a raw body with an explicit content type.
QByteArray bytes(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Takes the first argument of each recorded emission as text, in emission order. A signal emitted
// with an empty string still adds one empty entry, which the "error without info" row relies on.
QStringList texts(const QSignalSpy& spy) {
    QStringList all;
    for (const QList<QVariant>& args : spy)
        all.append(args.at(0).toString());
    return all;
}

} // namespace

// One fake service is started once for the whole class and reset before each test function and
// each data row.
class TestRequestClient : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void signIn_data();
    void signIn();
    void signInPostsCodeWithoutKey();
    void signInReadsServiceClock();
    void keyErrorInReSignInKeepsSignedIn();
    void signInStartsNewRunOfReSignIns();
    void signOut_data();
    void signOut();

private:
    FakeService m_service;
};

// Runs once before any test: the service must start, and its environment is exported before
// Endpoints installs its CAs.
void TestRequestClient::initTestCase() {
    QVERIFY(m_service.start());
    m_service.exportEnvironment();
    Endpoints::installTrustedCAs();
}

// Puts the shared service back to its reset state, so replies registered with on() in one row are
// not carried into the next.
void TestRequestClient::init() {
    m_service.reset();
}

// The outcome is compared as an int because SignInResult's enum is not registered as a test column
// type. A signed-out session is expected to hold the member id "0", not an empty string.
void TestRequestClient::signIn_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("memberId");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("status"); // what the status line hears, in order
    QTest::addColumn<QStringList>("told");

    // The two expected texts: the status line's success notice and the member's key-error notice.
    const QStringList loggedIn{"Logged in to SKEV"};
    const QStringList keyError{"Key error in SKEVlogin"};
    QTest::newRow("full names") << bytes(loginReply()) << int(SignInResult::SignedIn) << true << "KEY-7"
                                << "4711"
                                << "Ada Byron" << loggedIn << QStringList();
    QTest::newRow("nickname") << bytes(loginReply({{"nic", "Countess"}})) << int(SignInResult::SignedIn)
                              << true << "KEY-7"
                              << "4711"
                              << "Countess" << loggedIn << QStringList();
    // What the member wrote is kept as text, never read as markup or cut at a quote.
    QTest::newRow("markup in name") << bytes(loginReply({{"nic", "<b>x</b>\"&"}}))
                                    << int(SignInResult::SignedIn) << true << "KEY-7"
                                    << "4711"
                                    << "<b>x</b>\"&" << loggedIn << QStringList();
    // The status is matched without regard to case. With the nickname "N" set, the empty first and
    // last names do not matter.
    QTest::newRow("status in capitals")
        << QByteArray(R"({"status":"OK","auth":{"key":"K","nic":"N","fname":"",)"
                      R"("lname":"","memberid":"9"},"server":{"timestamp":1}})")
        << int(SignInResult::SignedIn) << true << "K"
        << "9"
        << "N" << loggedIn << QStringList();
    // An error status puts the service's info text on the status line; the sign-in is refused and
    // the member is told nothing.
    QTest::newRow("wrong code") << QByteArray(R"({"status":"error","info":"Unknown auth code"})")
                                << int(SignInResult::Refused) << false << QString() << "0" << QString()
                                << QStringList{"Unknown auth code"} << QStringList();
    // Even without info, the status line gets exactly one emission, carrying empty text.
    QTest::newRow("error without info")
        << QByteArray(R"({"status":"error"})") << int(SignInResult::Refused) << false << QString() << "0"
        << QString() << QStringList{QString()} << QStringList();
    // A status that is neither ok nor error is refused with no status text and nothing told.
    QTest::newRow("other status") << QByteArray(R"({"status":"maintenance","info":"back soon"})")
                                  << int(SignInResult::Refused) << false << QString() << "0" << QString()
                                  << QStringList() << QStringList();
    // A body that is not JSON is reported as a failed connection and refused, not treated as a key
    // error.
    QTest::newRow("not JSON") << QByteArray("<html>") << int(SignInResult::Refused) << false << QString()
                              << "0" << QString() << QStringList{"Connection failed in login"}
                              << QStringList();
    // A reply without auth gives a key error that only the member is told about; no key is stored.
    QTest::newRow("no auth") << QByteArray(R"({"status":"ok","server":{"timestamp":1}})")
                             << int(SignInResult::KeyError) << false << QString() << "0" << QString()
                             << QStringList() << keyError;
    // The key must be text: null and an array both give a key error before anything is stored, so
    // the session key stays empty.
    QTest::newRow("null key") << bytes(loginReply({{"key", QJsonValue::Null}})) << int(SignInResult::KeyError)
                              << false << QString() << "0" << QString() << QStringList() << keyError;
    QTest::newRow("key as list") << bytes(loginReply({{"key", QJsonArray{"K"}}}))
                                 << int(SignInResult::KeyError) << false << QString() << "0" << QString()
                                 << QStringList() << keyError;
    // Past the key, what was read keeps its effect, but the sign-in still ends signed out.
    QTest::newRow("no timestamp") << bytes(loginReply({}, QJsonValue::Undefined))
                                  << int(SignInResult::KeyError) << false << "KEY-7"
                                  << "0" << QString() << loggedIn << keyError;
    // The key is read before the timestamp, so KEY-7 is kept and "Logged in" is already announced,
    // yet the session ends signed out with member id "0".
    QTest::newRow("timestamp as text")
        << bytes(loginReply({}, "soon")) << int(SignInResult::KeyError) << false << "KEY-7"
        << "0" << QString() << loggedIn << keyError;
    // The member id is read after the key and the status notice, so the failure leaves KEY-7
    // stored and the member id at "0".
    QTest::newRow("no member id") << bytes(withoutMember("memberid")) << int(SignInResult::KeyError) << false
                                  << "KEY-7"
                                  << "0" << QString() << loggedIn << keyError;
    // With the nickname empty, the last name is needed and must be text; an object in its place
    // gives a key error after the key is kept.
    QTest::newRow("last name as object")
        << bytes(loginReply({{"lname", QJsonObject{}}})) << int(SignInResult::KeyError) << false << "KEY-7"
        << "0" << QString() << loggedIn << keyError;
}

// Drives one sign-in per row against the canned login body, then checks the returned outcome, the
// session fields and every signal emitted during the call.
void TestRequestClient::signIn() {
    QFETCH(QByteArray, body);
    QFETCH(int, outcome);
    QFETCH(bool, signedIn);
    QFETCH(QString, key);
    QFETCH(QString, memberId);
    QFETCH(QString, name);
    QFETCH(QStringList, status);
    QFETCH(QStringList, told);

    // The reply is registered before the client exists, so the client's first request already
    // meets it.
    m_service.on("login", Reply::bytes(body, "application/json"));
    RequestClient client;
    // The spies are attached before signIn, which returns its result directly, so every emission
    // made during the call is counted.
    QSignalSpy statusSpy(&client, &RequestClient::statusChanged);
    QSignalSpy toldSpy(&client, &RequestClient::told);
    QSignalSpy busySpy(&client, &RequestClient::busyChanged);
    const SignInResult result = client.signIn("CODE-1");

    QCOMPARE(int(result.outcome), outcome);
    QCOMPARE(client.session().signedIn, signedIn);
    QCOMPARE(client.session().key, key);
    QCOMPARE(client.session().memberId, memberId);
    QCOMPARE(texts(statusSpy), status);
    QCOMPARE(texts(toldSpy), told);
    // The busy sign is off before anything is told.
    QCOMPARE(busySpy.count(), 2);
    QCOMPARE(busySpy.last().at(0).toBool(), false);
    // Key, member id and name are compared only for successful rows, since the other rows carry no
    // name.
    if (result.outcome == SignInResult::SignedIn) {
        QCOMPARE(result.key, key);
        QCOMPARE(result.memberId, memberId);
        QCOMPARE(result.name, name);
    }
}

// A stale key set in the session must not show up in the login request: the fields are exactly
// ACTION, APPKEY and USERKEY, with no AUTH.
void TestRequestClient::signInPostsCodeWithoutKey() {
    m_service.on("login", Reply::json(loginReply()));
    RequestClient client;
    client.session().key = "OLD-KEY";
    client.signIn("A&B=C D");
    const FakeService::Request request = m_service.last("login");
    // The code containing &, = and a space comes back whole as one field, so it was encoded into a
    // single form value.
    QCOMPARE(request.fields,
             (QMap<QString, QString>{
                 {"ACTION", "login"}, {"APPKEY", Endpoints::appKey()}, {"USERKEY", "A&B=C D"}}));
    // Sign-in sends its own user agent, Endpoints::kSignInUserAgent.
    QCOMPARE(request.header("user-agent"), QByteArray(Endpoints::kSignInUserAgent));
}

void TestRequestClient::signInReadsServiceClock() {
    // A service clock an hour behind the local one: its times are shown an hour later, in local time.
    const QDateTime now = QDateTime::currentDateTime();
    // The service timestamp is set 3600 s behind the local clock.
    m_service.on("login", Reply::json(loginReply({}, now.toSecsSinceEpoch() - 3600)));
    RequestClient client;
    const SignInResult result = client.signIn("CODE-1");
    // Expected offset = local zone offset + 3600; in a UTC+1 zone that is 3600 + 3600 = 7200. The
    // 60 s tolerance covers the time between reading now and the request.
    const qint32 expected = now.offsetFromUtc() + 3600;
    QVERIFY2(qAbs(result.timeOffset - expected) <= 60, qPrintable(QString::number(result.timeOffset)));
    // The offset returned is the same one stored in the session.
    QCOMPARE(client.session().timeOffset, result.timeOffset);
}

void TestRequestClient::keyErrorInReSignInKeepsSignedIn() {
    // The request that asked for the re-sign-in decides about the signed-in state, not the sign-in.
    m_service.on("login", Reply::json(withoutMember("memberid")));
    RequestClient client;
    // Marks the session as signed in and inside a re-sign-in before the failing sign-in.
    client.session().signedIn = true;
    client.session().setSigningInAgain(true);
    const SignInResult result = client.signIn("CODE-1");
    QCOMPARE(result.outcome, SignInResult::KeyError);
    // The key error does not sign the session out here, and the key from the reply is still
    // stored.
    QVERIFY(client.session().signedIn);
    QCOMPARE(client.session().key, QStringLiteral("KEY-7"));
}

void TestRequestClient::signInStartsNewRunOfReSignIns() {
    // The service answers "reauth" to everything: the envelope gives up after its re-sign-ins, and the
    // member's own sign-in afterwards lets a later request sign in again.
    m_service.on("login", Reply::json(loginReply()));
    // The "list" action is always answered with reauth, so every call asks for a re-sign-in.
    m_service.on("list", Reply::json(QJsonObject{{"status", "reauth"}}));
    RequestClient client;
    int reSignIns = 0;
    // The callback counts its calls and signs in for real; each of those sign-ins succeeds, yet
    // the count still stops at kMaxSignInsAgain, so a sign-in made during a re-sign-in does not
    // start a new run.
    client.setSignInAgain([&] {
        ++reSignIns;
        return client.signIn("CODE-1").outcome == SignInResult::SignedIn;
    });
    Fields fields{{"ACTION", "list"}};
    client.callSKEVapi(fields);
    // One call uses up the whole allowance of re-sign-ins.
    QCOMPARE(reSignIns, Session::kMaxSignInsAgain);
    client.callSKEVapi(fields);
    // A second call with the allowance spent triggers no further re-sign-in.
    QCOMPARE(reSignIns, Session::kMaxSignInsAgain);
    client.signIn("CODE-1");
    client.callSKEVapi(fields);
    // The member's own sign-in, made outside any re-sign-in, restores the full allowance for the
    // next call.
    QCOMPARE(reSignIns, 2 * Session::kMaxSignInsAgain);
}

void TestRequestClient::signOut_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("done");
    QTest::addColumn<QString>("status");
    // Only ok, in any case, counts as signed out; error, reauth, an empty body and non-JSON all
    // give the same error text.
    QTest::newRow("ok") << QByteArray(R"({"status":"ok"})") << true << "Signed out from Orvelle";
    QTest::newRow("OK") << QByteArray(R"({"status":"OK"})") << true << "Signed out from Orvelle";
    QTest::newRow("error") << QByteArray(R"({"status":"error","info":"nope"})") << false
                           << "Error: signout not complete";
    QTest::newRow("reauth") << QByteArray(R"({"status":"reauth"})") << false << "Error: signout not complete";
    QTest::newRow("empty") << QByteArray() << false << "Error: signout not complete";
    QTest::newRow("not JSON") << QByteArray("oops") << false << "Error: signout not complete";
}

// Signs in first so that the session holds KEY-7. The spies are attached afterwards, so only
// emissions from signOut are counted.
void TestRequestClient::signOut() {
    QFETCH(QByteArray, body);
    QFETCH(bool, done);
    QFETCH(QString, status);
    m_service.on("login", Reply::json(loginReply()));
    m_service.on("logout", Reply::bytes(body, "application/json"));
    RequestClient client;
    client.signIn("CODE-1");
    QSignalSpy statusSpy(&client, &RequestClient::statusChanged);
    QSignalSpy toldSpy(&client, &RequestClient::told);

    QCOMPARE(client.signOut(), done);
    // Logout sends only the action and the key as AUTH, with no app key.
    QCOMPARE(m_service.last("logout").fields,
             (QMap<QString, QString>{{"ACTION", "logout"}, {"AUTH", "KEY-7"}}));
    // A failed sign-out leaves the session signed in with its key; a successful one clears the key
    // to a null QString.
    QCOMPARE(client.session().signedIn, !done);
    QCOMPARE(client.session().key, done ? QString() : QStringLiteral("KEY-7"));
    QCOMPARE(texts(statusSpy), QStringList{status});
    // Sign-out reports only through the status line in every row, never to the member.
    QCOMPARE(toldSpy.count(), 0);
}

QTEST_GUILESS_MAIN(TestRequestClient)
#include "tst_requestclient.moc"
