// The request envelope: what the service receives, and what every caller gets back.
#include "duringrequest.h"
#include "replies.h"
#include "windowtest.h"

#include "service/http.h"
#include "shell/orvelle.h"
#include "ui/widgets.h"

#include <QJsonDocument>
#include <QLabel>
#include <QSemaphore>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <memory>

using Reply = FakeService::Reply;

// Each slot scripts the fake service, drives the window's callSKEVapi, and then checks the request
// the service recorded, the object handed back, the message boxes and the busy indicator.
class TestEnvelope : public WindowTest {
    Q_OBJECT
    // The request goes out with the session's key; "AUTH" in fields says what that key is.
    QJsonObject call(Fields fields) {
        // "AUTH" is taken out of the fields before they are passed on, so the key can reach the
        // request only through setAuthKey. sendsFormFieldsExactly relies on this when it still
        // finds it as the "AUTH" form field.
        f.window()->setAuthKey(fields.take("AUTH"));
        // The fields are a local copy here, so a key that callSKEVapi writes back after a
        // re-sign-in is lost. reauthRepeatsWithNewKey calls callSKEVapi directly to see it.
        return f.window()->callSKEVapi(fields);
    }

private slots:
    void sendsFormFieldsExactly_data();
    void sendsFormFieldsExactly();
    void sendsHeaders();
    void unusableAnswersBecomeConnectionFailed_data();
    void unusableAnswersBecomeConnectionFailed();
    void replyWithoutStatusShowsKeyError();
    void timeOutGivesConnectionFailed();
    void statusLineEmptyAndBusyWhileWaiting();
    void waitYieldsToTimers();
    void reauthRepeatsWithNewKey();
    void reauthWithFailedSignInReturnsReauth();
    void endlessReauthIsBounded();
    void stuckServiceSignsInThreeTimesInAll();
};

// Each row pairs a text with the bytes expected in the body. For example, "1 + 1" must become
// "1+%2B+1": each space becomes '+', and the literal plus is escaped so it cannot be read back as
// a space. "ü" must become its two UTF-8 bytes, %C3%BC.
void TestEnvelope::sendsFormFieldsExactly_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("encoded");
    QTest::newRow("plus and space") << "1 + 1" << QByteArray("1+%2B+1");
    QTest::newRow("separators") << "a&b=c%d" << QByteArray("a%26b%3Dc%25d");
    QTest::newRow("non-ASCII") << QString::fromUtf8("Grüße €") << QByteArray("Gr%C3%BC%C3%9Fe+%E2%82%AC");
    QTest::newRow("line breaks") << "a\nb" << QByteArray("a%0Ab");
}

void TestEnvelope::sendsFormFieldsExactly() {
    QFETCH(QString, text);
    QFETCH(QByteArray, encoded);
    svc().on("send", okReply());
    call({{"AUTH", "k"}, {"ACTION", "send"}, {"MSG", text}});
    const FakeService::Request req = svc().last("send");
    QCOMPARE(req.field("MSG"), text);
    QCOMPARE(req.field("AUTH"), QStringLiteral("k"));
    // On failure the whole body is printed, so the wrong encoding shows.
    QVERIFY2(req.body.contains("MSG=" + encoded), req.body.constData());
}

void TestEnvelope::sendsHeaders() {
    svc().on("version", okReply());
    call({{"AUTH", "k"}, {"ACTION", "version"}});
    const FakeService::Request req = svc().last("version");
    QCOMPARE(req.method, QByteArray("POST"));
    QCOMPARE(req.path, QStringLiteral("/v4/api.php"));
    QCOMPARE(req.header("user-agent"), QByteArray("Orvelle/1.4.7 (Macintosh)"));
    QCOMPARE(req.header("content-type"), QByteArray("application/x-www-form-urlencoded"));
    // The header is compared with the body's size in bytes, which is what the service reads up to.
    QCOMPARE(req.header("content-length").toInt(), req.body.size());
}

void TestEnvelope::unusableAnswersBecomeConnectionFailed_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("httpStatus");
    // No row is a JSON object: an empty body, an HTML error page with status 500, a top-level
    // array, JSON cut off mid-key and a bare JSON string. Each must come back as the same
    // connection-failed object.
    QTest::newRow("empty") << QByteArray() << 200;
    QTest::newRow("error page") << QByteArray("<html><body>Internal error</body></html>") << 500;
    QTest::newRow("array") << QByteArray("[{\"status\":\"ok\"}]") << 200;
    QTest::newRow("truncated JSON") << QByteArray("{\"status\":\"ok\",\"msgl") << 200;
    QTest::newRow("bare string") << QByteArray("\"ok\"") << 200;
}

void TestEnvelope::unusableAnswersBecomeConnectionFailed() {
    QFETCH(QByteArray, body);
    QFETCH(int, httpStatus);
    // Every row is sent as text/html, even the JSON-looking ones, with that row's HTTP status.
    svc().on("inbox", Reply::bytes(body, "text/html").withStatus(httpStatus));
    const QJsonObject reply = call({{"AUTH", "k"}, {"ACTION", "inbox"}});
    // The whole object is compared, so the reply may carry no member beyond "status" and "info".
    QCOMPARE(reply, QJsonDocument::fromJson(R"({"status":"error","info":"Connection failed"})").object());
    QVERIFY(f.boxes().isEmpty());
    QVERIFY(!working()->isVisible());
}

void TestEnvelope::replyWithoutStatusShowsKeyError() {
    // "{}" parses as an object but has no "status". Unlike an unusable answer, it shows a message
    // box that quotes the raw result.
    svc().on("inbox", Reply::json(QByteArray("{}")));
    const QJsonObject reply = call({{"AUTH", "k"}, {"ACTION", "inbox"}});
    QCOMPARE(f.boxes(), QStringList{"Key error in callSKEVapi; result = {}"});
    // Callers always get an object they can read.
    QCOMPARE(reply.value("status").toString(), QStringLiteral("error"));
    QVERIFY(!working()->isVisible());
}

void TestEnvelope::timeOutGivesConnectionFailed() {
    // A 300 ms time-out against an answer that never comes keeps this half of the test short.
    Http::setTransferTimeout(300);
    svc().on("inbox", Reply::stalled());
    const QJsonObject reply = call({{"AUTH", "k"}, {"ACTION", "inbox"}});
    QCOMPARE(reply.value("info").toString(), QStringLiteral("Connection failed"));
    QVERIFY(!working()->isVisible());

    // Progress restarts the time-out: a slow drip that never pauses for long is read whole. It takes
    // longer than the time-out in all, and each pause is a tenth of it, so a busy machine is no cause to
    // fail.
    Http::setTransferTimeout(1000);
    // Two-byte pieces with 100 ms between them: the 34-byte body arrives in 17 pieces over about
    // 1.6 s, longer than the 1000 ms time-out, yet no single pause comes near it.
    svc().on("inbox", Reply::json(QByteArray(R"({"status":"ok","info":"all of it"})")).dripped(2, 100));
    QCOMPARE(call({{"AUTH", "k"}, {"ACTION", "inbox"}}).value("info").toString(),
             QStringLiteral("all of it"));
}

void TestEnvelope::statusLineEmptyAndBusyWhileWaiting() {
    // Text is set beforehand, so an empty status line proves that the call cleared it.
    statusInfo()->setText("old text");
    // If the step never runs, this sentinel makes the comparison fail with a readable value.
    QString seenStatus = "not seen";
    bool seenBusy = false;
    // The step records the status line and the busy indicator. Seeing them empty and visible, as
    // the checks below require, shows the step ran while the call was still waiting for its
    // answer.
    answerAfterStep(
        svc(), actionIs("inbox"),
        [&] {
            seenStatus = statusInfo()->text();
            seenBusy = working()->isVisible();
        },
        [](const FakeService::Request&) { return okReply(); });
    call({{"AUTH", "k"}, {"ACTION", "inbox"}});
    QCOMPARE(seenStatus, QString());
    QVERIFY(seenBusy);
    QVERIFY(!working()->isVisible());
}

void TestEnvelope::waitYieldsToTimers() {
    // The reply is held until the timer has run, so the call returns in time only if its wait lets it run.
    auto timerRan = std::make_shared<QSemaphore>();
    svc().onRequestHook([timerRan](const FakeService::Request& r) -> std::optional<Reply> {
        if (r.action != QLatin1String("inbox")) return std::nullopt;
        // The hook blocks the answer until the timer releases the semaphore. If the call's wait
        // did not let timers run, the release would never come, the acquire would give up after 20
        // s, and ran would stay false.
        timerRan->tryAcquire(1, 20000);
        return okReply();
    });
    bool ran = false;
    // A zero-delay single shot fires only when the event loop runs, which during call can only be
    // inside its wait.
    QTimer::singleShot(0, f.window(), [&, timerRan] {
        ran = true;
        timerRan->release();
    });
    call({{"AUTH", "k"}, {"ACTION", "inbox"}});
    QVERIFY(ran);
}

void TestEnvelope::reauthRepeatsWithNewKey() {
    svc().queue("version", Reply::json(QByteArray(R"({"status":"reauth"})")));
    svc().on("version", Reply::json(QByteArray(R"({"status":"ok","version":{"version":"147"}})")));
    svc().on("login", Reply::json(WindowFixture::loginReply("NEW-KEY")));
    f.window()->setAuthCode("ABCD1234");
    f.window()->setAuthKey("OLD-KEY");
    Fields fields{{"ACTION", "version"}};
    const QJsonObject reply = f.window()->callSKEVapi(fields);

    QCOMPARE(reply.value("status").toString(), QStringLiteral("ok"));
    const auto calls = svc().requests("version");
    QCOMPARE(calls.size(), 2);
    QCOMPARE(calls[0].field("AUTH"), QStringLiteral("OLD-KEY"));
    QCOMPARE(calls[1].field("AUTH"), QStringLiteral("NEW-KEY"));
    QCOMPARE(fields.value("AUTH"), QStringLiteral("NEW-KEY"));
    QCOMPARE(svc().last("login").field("USERKEY"), QStringLiteral("ABCD1234"));
    QVERIFY(f.window()->SKEVconnected());
    QVERIFY(f.boxes().isEmpty());
}

void TestEnvelope::reauthWithFailedSignInReturnsReauth() {
    // Every version request meets "reauth" and the sign-in fails. The reply is then returned as it
    // came, the sign-in's error text stays on the status line, and one box is shown.
    svc().on("version", Reply::json(QByteArray(R"({"status":"reauth"})")));
    svc().on("login", errorReply("Unknown auth code"));
    const QJsonObject reply = call({{"AUTH", "OLD"}, {"ACTION", "version"}});
    QCOMPARE(reply.value("status").toString(), QStringLiteral("reauth"));
    QCOMPARE(f.boxes(), QStringList{"Error: unable to connect to SKEV"});
    QCOMPARE(statusInfo()->text(), QStringLiteral("Unknown auth code"));
    QVERIFY(!f.window()->SKEVconnected());
    QVERIFY(!working()->isVisible());
}

void TestEnvelope::endlessReauthIsBounded() {
    // The sign-in always succeeds, but the answer stays "reauth". The retries stop at three
    // sign-ins, which makes four version requests: the first, plus one after each sign-in.
    svc().on("version", Reply::json(QByteArray(R"({"status":"reauth"})")));
    svc().on("login", Reply::json(WindowFixture::loginReply()));
    const QJsonObject reply = call({{"AUTH", "OLD"}, {"ACTION", "version"}});
    QCOMPARE(reply.value("status").toString(), QStringLiteral("reauth"));
    QCOMPARE(svc().count("login"), 3);
    QCOMPARE(svc().count("version"), 4);
    QCOMPARE(f.boxes(), QStringList{"Error: unable to connect to SKEV"});
    QVERIFY(!working()->isVisible());
}

void TestEnvelope::stuckServiceSignsInThreeTimesInAll() {
    // Every request is answered "reauth", and each sign-in starts requests of its own (new messages,
    // inbox, own preview) that meet "reauth" again.
    svc().on("login", Reply::json(WindowFixture::loginReply()));
    // The flag is shared and atomic so the test can switch the hook off later through the copy the
    // hook holds.
    const auto stuck = std::make_shared<std::atomic<bool>>(true);
    svc().onRequestHook([stuck](const FakeService::Request& r) -> std::optional<Reply> {
        // Requests without an action, and any request once the flag is cleared, fall through to
        // the scripted answers.
        if (r.action.isEmpty() || !*stuck) return std::nullopt;
        return Reply::json(QByteArray(R"({"status":"reauth"})"));
    });

    const QJsonObject reply = call({{"AUTH", "OLD"}, {"ACTION", "version"}});

    QCOMPARE(reply.value("status").toString(), QStringLiteral("reauth"));
    // Three sign-ins in all, across the first call and the requests its sign-ins start themselves:
    // the bound holds for the whole chain, not per request.
    QCOMPARE(svc().count("login"), 3);
    QCOMPARE(f.boxes(), QStringList{"Error: unable to connect to SKEV"});
    QVERIFY(!working()->isVisible());

    // Once some request gets through, a later "reauth" may sign in again.
    *stuck = false;
    svc().queue("version", Reply::json(QByteArray(R"({"status":"ok"})")));
    svc().queue("version", Reply::json(QByteArray(R"({"status":"reauth"})")));
    svc().on("version", Reply::json(QByteArray(R"({"status":"ok"})")));
    call({{"AUTH", "OLD"}, {"ACTION", "version"}});
    // This is counted after a request has succeeded, so only the sign-in caused by the queued
    // "reauth" is measured: exactly one more.
    const int before = svc().count("login");
    QCOMPARE(call({{"AUTH", "OLD"}, {"ACTION", "version"}}).value("status").toString(), QStringLiteral("ok"));
    QCOMPARE(svc().count("login"), before + 1);
}

ORVELLE_WINDOW_TEST_MAIN(TestEnvelope)
#include "tst_envelope.moc"
