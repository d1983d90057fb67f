/*
 * Tests the fake HTTPS service that other tests script: how it picks a reply, decodes and records
 * requests, shapes, delays, drips and stalls replies, and presents its certificate. Each slot
 * sends requests through send on a fresh QNetworkAccessManager. An Exchange, shared with the
 * readyRead handler, collects the body piece by piece, and the QTRY_ macros wait until the reply
 * finishes. init resets the one shared service and cleanup releases any held requests, so no slot
 * sees the scripts, records or stalls of the one before it.
 */
#include "fakeservice.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using Reply = FakeService::Reply;
using Fields = QList<QPair<QString, QString>>;

// Registers Reply as a metatype so it can be a column in data-driven tests.
Q_DECLARE_METATYPE(FakeService::Reply)

namespace {

// What the client saw of one exchange, collected as it arrived.
struct Exchange {
    // Owned by the manager, so it stays valid until cleanup resets the manager.
    QNetworkReply* reply = nullptr;
    QList<QByteArray> pieces;
    // Joins the pieces in arrival order, giving exactly what readAll returned across all readyRead
    // signals.
    QByteArray body() const { return pieces.join(); }
    // Zero when no HTTP status line arrived, for example after a failed handshake or a stall
    // before any header.
    int status() const { return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); }
};

// Starts from the default configuration so the system CAs stay in; the test CA is added only on
// request, and peer verification is forced on so that, without that CA, the handshake fails.
QSslConfiguration trusting(bool withTestCa) {
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    if (withTestCa) config.addCaCertificates(FakeService::caFile());
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return config;
}

QByteArray uploadBoundary() {
    return "KWX" + QByteArray(40, 'a');
}

} // namespace

class TestFakeService : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void queueBeatsPersistentReply();
    void unscriptedRequests();
    void decodesForm_data();
    void decodesForm();
    void recordsRequest();
    void servesPaths();
    void keepsMultipartBodyUnchanged();
    void replyBodies_data();
    void replyBodies();
    void delaysReply();
    void dripKeepsTransferAlive();
    void stallEndsInTransferTimeout_data();
    void stallEndsInTransferTimeout();
    void resetReleasesStall();
    void hookAnswersWhatIsNotScripted();
    void stopReleasesStallAndStartsAgain();
    void certificateIsChecked_data();
    void certificateIsChecked();

private:
    std::shared_ptr<Exchange> send(const QByteArray& method, const QString& url, const QByteArray& body = {},
                                   const QByteArray& contentType = {}, int transferTimeoutMs = 0,
                                   bool withTestCa = true);
    // Every action goes to the single API path as a form POST.
    std::shared_ptr<Exchange> post(const QByteArray& body, int transferTimeoutMs = 0) {
        return send("POST", fake.baseUrl() + u"/v4/api.php"_s, body, "application/x-www-form-urlencoded",
                    transferTimeoutMs);
    }
    std::shared_ptr<Exchange> get(const QString& path) { return send("GET", fake.baseUrl() + path); }

    FakeService fake;
    std::unique_ptr<QNetworkAccessManager> manager;
};

std::shared_ptr<Exchange> TestFakeService::send(const QByteArray& method, const QString& url,
                                                const QByteArray& body, const QByteArray& contentType,
                                                int transferTimeoutMs, bool withTestCa) {
    QNetworkRequest request{QUrl(url)};
    request.setSslConfiguration(trusting(withTestCa));
    // recordsRequest expects this User-Agent value back in the recorded request; Connection: close
    // asks the server to end the connection after each exchange.
    request.setRawHeader("User-Agent", "Orvelle/1.4.7 (Macintosh)");
    request.setRawHeader("Connection", "close");
    if (!contentType.isEmpty()) request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    if (transferTimeoutMs > 0) request.setTransferTimeout(transferTimeoutMs);

    auto exchange = std::make_shared<Exchange>();
    // GET goes through get, and any other method goes through sendCustomRequest so that the method
    // and body are sent as given.
    exchange->reply =
        method == "GET" ? manager->get(request) : manager->sendCustomRequest(request, method, body);
    // The lambda holds a copy of the shared_ptr, so the Exchange lives as long as this connection
    // even after the caller drops its own copy; using the reply as the context ends the connection
    // when the reply is deleted.
    QObject::connect(exchange->reply, &QNetworkReply::readyRead, exchange->reply,
                     [exchange] { exchange->pieces.append(exchange->reply->readAll()); });
    return exchange;
}

// The service is started once for all slots; a port of zero would mean it is not listening.
void TestFakeService::initTestCase() {
    QVERIFY(fake.start());
    QVERIFY(fake.port() > 0);
}

void TestFakeService::init() {
    // reset clears the previous slot's scripts and records; a new manager starts with no
    // connections from earlier slots.
    fake.reset();
    manager = std::make_unique<QNetworkAccessManager>();
}

void TestFakeService::cleanup() {
    // Lets a test that failed halfway leave no held request behind for the next one.
    fake.releaseStalls();
    // Dropping the manager also deletes the replies it created in this slot.
    manager.reset();
}

// Queued replies are used first, in order, and each only once; the reply set with on then answers
// every later inbox request. count includes all four inbox requests, whichever reply they got.
void TestFakeService::queueBeatsPersistentReply() {
    fake.on("inbox", Reply::json(QJsonObject{{u"status"_s, u"ok"_s}, {u"n"_s, u"persistent"_s}}));
    fake.queue("inbox", Reply::json(QByteArray(R"({"status":"ok","n":"first"})")));
    fake.queue("inbox", Reply::json(QByteArray(R"({"status":"ok","n":"second"})")));
    fake.on("outbox", Reply::json(QByteArray(R"({"status":"ok","n":"other"})")));

    QStringList seen;
    for (const QByteArray action : {"inbox", "inbox", "outbox", "inbox", "inbox"}) {
        auto x = post("AUTH=k&ACTION=" + action);
        QTRY_VERIFY(x->reply->isFinished());
        QCOMPARE(x->reply->error(), QNetworkReply::NoError);
        seen << QJsonDocument::fromJson(x->body()).object().value(u"n"_s).toString();
    }
    // Trace: inbox takes "first", then "second", outbox takes its own reply, and the queue is then
    // empty, so the last two inbox requests get "persistent".
    QCOMPARE(seen, (QStringList{u"first"_s, u"second"_s, u"other"_s, u"persistent"_s, u"persistent"_s}));
    QCOMPARE(fake.count("inbox"), 4);
    QCOMPARE(fake.count("outbox"), 1);
}

void TestFakeService::unscriptedRequests() {
    fake.on("inbox", Reply::json(QByteArray(R"({"status":"ok"})")));

    // The action here is "Inbox" with a capital letter, so the lowercase script does not match and
    // the fake sends its unscripted error with status 200; an unscripted path gets 404 with no
    // body.
    auto action = post("ACTION=Inbox&AUTH=k");
    auto path = get(u"/v4/previews/7.jpg"_s);
    QTRY_VERIFY(action->reply->isFinished() && path->reply->isFinished());

    // Actions are matched exactly, as the service does.
    QCOMPARE(action->status(), 200);
    QCOMPARE(QJsonDocument::fromJson(action->body()).object(),
             (QJsonObject{{u"status"_s, u"error"_s}, {u"info"_s, u"unscripted Inbox"_s}}));
    QCOMPARE(path->status(), 404);
    QCOMPARE(path->body(), QByteArray());
}

void TestFakeService::decodesForm_data() {
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<Fields>("expected");

    const QByteArray form = "application/x-www-form-urlencoded";
    // Each row gives a raw body and the name and value pairs the fake must decode from it, in
    // order, repeats and empty values included.
    QTest::newRow("plus sent as %2B") << form << QByteArray("ACTION=send&TEXT=1%2B1=2")
                                      << Fields{{u"ACTION"_s, u"send"_s}, {u"TEXT"_s, u"1+1=2"_s}};
    QTest::newRow("space sent as +") << form << QByteArray("TEXT=a+b++c+")
                                     << Fields{{u"TEXT"_s, u"a b  c "_s}};
    QTest::newRow("& = % ? # encoded") << form << QByteArray("TEXT=%26%3D%25%3F%23&X=1")
                                       << Fields{{u"TEXT"_s, u"&=%?#"_s}, {u"X"_s, u"1"_s}};
    QTest::newRow("UTF-8, either hex case") << form << QByteArray("TEXT=Gr%C3%BC%c3%9Fe+%E6%97%A5%E6%9C%AC")
                                            << Fields{{u"TEXT"_s, u"Grüße 日本"_s}};
    QTest::newRow("second = stays in the value") << form << QByteArray("K=a=b") << Fields{{u"K"_s, u"a=b"_s}};
    QTest::newRow("encoded name") << form << QByteArray("AC%54ION=x+y") << Fields{{u"ACTION"_s, u"x y"_s}};
    QTest::newRow("malformed escapes kept") << form << QByteArray("K=%zz%4") << Fields{{u"K"_s, u"%zz%4"_s}};
    // Empty pairs between ampersands yield nothing, while a bare name and a name followed by "="
    // and nothing else both yield a null value.
    QTest::newRow("empty pairs, bare names")
        << form << QByteArray("&A&&B=&") << Fields{{u"A"_s, QString()}, {u"B"_s, QString()}};
    QTest::newRow("repeated name") << form << QByteArray("K=1&K=2")
                                   << Fields{{u"K"_s, u"1"_s}, {u"K"_s, u"2"_s}};
    // A charset parameter after the media type still counts as a form.
    QTest::newRow("charset parameter") << QByteArray("application/x-www-form-urlencoded; charset=UTF-8")
                                       << QByteArray("K=%C3%A9") << Fields{{u"K"_s, u"é"_s}};
    // A body that is not sent as a form yields no fields, even though it reads like one.
    QTest::newRow("not a form") << QByteArray("text/plain") << QByteArray("ACTION=inbox") << Fields{};
}

void TestFakeService::decodesForm() {
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(Fields, expected);

    auto x = send("POST", fake.baseUrl() + u"/v4/api.php"_s, body, contentType);
    QTRY_VERIFY(x->reply->isFinished());

    const FakeService::Request r = fake.last();
    // fieldList keeps every pair in order, while fields keeps only the last value for each name,
    // which is what the loop below builds for the comparison.
    QCOMPARE(r.fieldList, expected);
    QCOMPARE(r.body, body);
    QMap<QString, QString> lastValues;
    for (const auto& [name, value] : expected)
        lastValues.insert(name, value);
    QCOMPARE(r.fields, lastValues);
    // action must agree with the ACTION field, including being empty when the form has none.
    QCOMPARE(r.action, r.field("ACTION"));
}

void TestFakeService::recordsRequest() {
    // The three requests go out one after another, each awaited, so they are recorded in the order
    // preview, picture GET, preview.
    auto first = post("AUTH=k1&ACTION=preview&ID=42");
    QTRY_VERIFY(first->reply->isFinished());
    auto picture = get(u"/v4/previews/42.jpg?x=1%202"_s);
    QTRY_VERIFY(picture->reply->isFinished());
    auto second = post("AUTH=k2&ACTION=preview&ID=43");
    QTRY_VERIFY(second->reply->isFinished());

    QCOMPARE(fake.requests().size(), 3);
    QCOMPARE(fake.count("preview"), 2);

    const FakeService::Request r = fake.last("preview");
    QCOMPARE(r.method, QByteArray("POST"));
    QCOMPARE(r.path, u"/v4/api.php"_s);
    QCOMPARE(r.field("AUTH"), u"k2"_s);
    QCOMPARE(r.body, QByteArray("AUTH=k2&ACTION=preview&ID=43"));
    QCOMPARE(r.header("user-agent"), QByteArray("Orvelle/1.4.7 (Macintosh)"));
    QCOMPARE(r.header("content-type"), QByteArray("application/x-www-form-urlencoded"));
    // 28 is the byte length of the second post's body.
    QCOMPARE(r.header("content-length"), QByteArray("28"));
    QCOMPARE(r.header("host"), "127.0.0.1:" + QByteArray::number(fake.port()));
    // The headers the server itself strips before routing are still recorded as sent.
    QVERIFY(!r.header("accept-encoding").isEmpty());

    const FakeService::Request g = fake.requests().at(1);
    QCOMPARE(g.method, QByteArray("GET"));
    QCOMPARE(g.path, u"/v4/previews/42.jpg"_s);
    // The query is recorded apart from the path and still percent-encoded, and target holds both
    // as they appeared on the request line.
    QCOMPARE(g.query, u"x=1%202"_s);
    QCOMPARE(g.target, QByteArray("/v4/previews/42.jpg?x=1%202"));
    QVERIFY(g.fieldList.isEmpty());
    QCOMPARE(fake.requestsTo(u"/v4/previews/42.jpg"_s).size(), 1);
    // requests(action) keeps arrival order, so the first preview carries the first key, k1.
    QCOMPARE(fake.requests("preview").constFirst().field("AUTH"), u"k1"_s);

    fake.clearRequests();
    QVERIFY(fake.requests().isEmpty());
    // Once the records are cleared, last returns a default Request, whose method is empty.
    QCOMPARE(fake.last().method, QByteArray());
}

void TestFakeService::servesPaths() {
    fake.onPath("/v4/previews/1.jpg", Reply::bytes("exact", "image/jpeg"));
    fake.queuePath("/v4/previews/1.jpg", Reply::bytes("once", "image/jpeg"));
    fake.onPathPrefix("/v4/", Reply::bytes("short prefix", "image/jpeg"));
    fake.onPathPrefix("/v4/photos/events/", Reply::bytes("long prefix", "image/png"));

    // Trace: the first GET takes the queued reply; after that, the same path with a query still
    // matches the exact path; party.png matches both prefixes and gets the longer one; 2.jpg
    // matches only "/v4/".
    const QList<QPair<QString, QByteArray>> cases{
        {u"/v4/previews/1.jpg"_s, "once"},
        {u"/v4/previews/1.jpg?t=5"_s, "exact"},
        {u"/v4/photos/events/party.png"_s, "long prefix"},
        {u"/v4/previews/2.jpg"_s, "short prefix"},
    };
    for (const auto& [path, expected] : cases) {
        auto x = get(path);
        QTRY_VERIFY(x->reply->isFinished());
        QCOMPARE(x->status(), 200);
        QCOMPARE(x->body(), expected);
    }
    auto png = get(u"/v4/photos/events/x.png"_s);
    QTRY_VERIFY(png->reply->isFinished());
    // The content type comes from the reply that matched, here the PNG prefix.
    QCOMPARE(png->reply->header(QNetworkRequest::ContentTypeHeader).toString(), u"image/png"_s);
}

void TestFakeService::keepsMultipartBodyUnchanged() {
    const QByteArray boundary = uploadBoundary();
    // Picture bytes with a NUL, CR LF and a boundary look-alike: none of them may be taken for structure.
    const QByteArray jpeg =
        QByteArray("\xff\xd8\xff\xe0\0\x10JFIF", 10) + "\r\n--" + boundary + "\r\n\xff\xd9";
    const QByteArray body =
        "\r\n--" + boundary + "\r\nContent-Disposition: form-data; name=\"AUTH\"\r\n\r\nkey\r\n--" +
        boundary +
        "\r\nContent-Disposition: form-data; name=\"SKEVupload\"; filename=\"uploadTMP.jpg\"\r\n"
        "Content-Type: image/jpeg\r\nContent-Transfer-Encoding: binary\r\n\r\n" +
        jpeg + "\r\n--" + boundary + "--\r\n";
    fake.onPath("/v4/upload.php", Reply::json(QByteArray(R"({"status":"ok","success":"Uploaded"})")));

    auto x =
        send("POST", fake.baseUrl() + u"/v4/upload.php"_s, body, "multipart/form-data; boundary=" + boundary);
    QTRY_VERIFY(x->reply->isFinished());
    QCOMPARE(x->reply->error(), QNetworkReply::NoError);
    QCOMPARE(x->body(), QByteArray(R"({"status":"ok","success":"Uploaded"})"));

    const FakeService::Request r = fake.last();
    QCOMPARE(r.path, u"/v4/upload.php"_s);
    // The recorded body and Content-Type must equal what was sent, byte for byte.
    QCOMPARE(r.body, body);
    QCOMPARE(r.header("content-type"), "multipart/form-data; boundary=" + boundary);
}

void TestFakeService::replyBodies_data() {
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");

    // The expected text has info before status and no spaces, which is how the object is
    // serialised.
    QTest::newRow("JSON object") << Reply::json(QJsonObject{{u"status"_s, u"ok"_s}, {u"info"_s, u"Grüße"_s}})
                                 << 200 << QByteArray(R"({"info":"Grüße","status":"ok"})")
                                 << QByteArray("application/json");
    QTest::newRow("raw JSON, empty object")
        << Reply::json(QByteArray("{}")) << 200 << QByteArray("{}") << QByteArray("application/json");
    QTest::newRow("not JSON") << Reply::text("Fatal error on line 3") << 200
                              << QByteArray("Fatal error on line 3")
                              << QByteArray("text/plain; charset=utf-8");
    QTest::newRow("error page, status kept")
        << Reply::bytes("<html><body>Bad gateway</body></html>", "text/html").withStatus(502) << 502
        << QByteArray("<html><body>Bad gateway</body></html>") << QByteArray("text/html");
    // Reply::empty sends no Content-Type at all, while an empty json reply still names
    // application/json.
    QTest::newRow("empty") << Reply::empty() << 200 << QByteArray() << QByteArray();
    QTest::newRow("empty JSON body") << Reply::json(QByteArray()) << 200 << QByteArray()
                                     << QByteArray("application/json");
}

void TestFakeService::replyBodies() {
    QFETCH(Reply, reply);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);

    fake.on("version", reply);
    auto x = post("ACTION=version");
    QTRY_VERIFY(x->reply->isFinished());
    QCOMPARE(x->status(), status);
    QCOMPARE(x->body(), body);
    QCOMPARE(x->reply->rawHeader("Content-Type"), contentType);
    // Qt would inflate a compressed body unseen; the bytes on the wire must be the scripted ones.
    QCOMPARE(x->reply->rawHeader("Content-Encoding"), QByteArray());
    // Each reply is sent whole with its exact length, unlike a dripped one.
    QCOMPARE(x->reply->rawHeader("Content-Length"), QByteArray::number(body.size()));
}

void TestFakeService::delaysReply() {
    // Holds the answer for 400 ms after the request arrives; the clock check below allows for
    // that.
    fake.on("newmsgs", Reply::json(QByteArray(R"({"status":"ok"})")).delayed(400));
    QElapsedTimer clock;
    clock.start();
    auto x = post("ACTION=newmsgs");

    // The request is on record while its answer is still held back.
    QTRY_COMPARE(fake.count("newmsgs"), 1);
    QVERIFY(!x->reply->isFinished());
    QTRY_VERIFY(x->reply->isFinished());
    QVERIFY2(clock.elapsed() >= 400, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(x->reply->error(), QNetworkReply::NoError);
    QCOMPARE(x->body(), QByteArray(R"({"status":"ok"})"));
}

void TestFakeService::dripKeepsTransferAlive() {
    const QByteArray body(R"({"status":"ok","rows":"0123456789"})");
    // The first argument of dripped is the piece size in bytes, as the five-byte first piece in
    // the stall case shows; here the 35-byte body goes out as four pieces with 150 ms pauses.
    fake.on("inbox", Reply::json(body).dripped(9, 150));

    // Each piece restarts the client's inactivity timer, so the whole may take longer than the time-out.
    QElapsedTimer clock;
    clock.start();
    // A 400 ms transfer time-out: longer than any single pause, but shorter than the whole
    // transfer.
    auto x = post("ACTION=inbox", 400);
    QTRY_VERIFY(x->reply->isFinished());
    QCOMPARE(x->reply->error(), QNetworkReply::NoError);
    QCOMPARE(x->body(), body);
    QVERIFY2(x->pieces.size() >= 3, qPrintable(QString::number(x->pieces.size())));
    QVERIFY(clock.elapsed() >= 3 * 150);
    // A dripped reply goes out chunked, whereas the whole replies in replyBodies carry
    // Content-Length instead.
    QCOMPARE(x->reply->rawHeader("Transfer-Encoding"), QByteArray("chunked"));
}

void TestFakeService::stallEndsInTransferTimeout_data() {
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<int>("status");

    // A stall before any header leaves status 0 and no body.
    QTest::newRow("nothing sent") << Reply::stalled() << QByteArray() << 0;
    Reply partial = Reply::json(QByteArray(R"({"status":"ok"})")).dripped(5, 0);
    // With stall set on a dripped reply, the first five-byte piece and the 200 status go out, and
    // then nothing more follows.
    partial.stall = true;
    QTest::newRow("first piece sent") << partial << QByteArray(R"({"sta)") << 200;
}

void TestFakeService::stallEndsInTransferTimeout() {
    QFETCH(Reply, reply);
    QFETCH(QByteArray, received);
    QFETCH(int, status);

    fake.on("message", reply);
    auto x = post("ACTION=message&ID=9", 300);
    QTRY_VERIFY(x->reply->isFinished());
    // The client's 300 ms transfer timer cancels the reply, which Qt reports as
    // OperationCanceledError.
    QCOMPARE(x->reply->error(), QNetworkReply::OperationCanceledError);
    QCOMPARE(x->body(), received);
    QCOMPARE(x->status(), status);
    // The held request was still recorded, with its fields decoded.
    QCOMPARE(fake.last("message").field("ID"), u"9"_s);
}

void TestFakeService::resetReleasesStall() {
    fake.on("search", Reply::stalled());
    auto x = post("ACTION=search");
    QTRY_COMPARE(fake.count("search"), 1);
    QVERIFY(!x->reply->isFinished());

    // reset answers the held request with 503 and no body and clears the records, so the count
    // drops to zero.
    fake.reset();
    QTRY_VERIFY(x->reply->isFinished());
    QCOMPARE(x->status(), 503);
    QCOMPARE(x->body(), QByteArray());
    QCOMPARE(fake.count("search"), 0); // not resent by the client

    // The scripts went with the reset.
    auto after = post("ACTION=search");
    QTRY_VERIFY(after->reply->isFinished());
    QCOMPARE(QJsonDocument::fromJson(after->body()).object().value(u"info"_s).toString(),
             u"unscripted search"_s);
}

void TestFakeService::hookAnswersWhatIsNotScripted() {
    fake.on("fixed", Reply::json(QByteArray(R"({"from":"script"})")));
    // The hook is consulted only when no script answers: fixed has a script, so the hook's answer
    // for it is never used, and other falls through to the unscripted error.
    fake.onRequestHook([](const FakeService::Request& r) -> std::optional<Reply> {
        if (r.action == u"echo"_s || r.action == u"fixed"_s)
            return Reply::json(QJsonObject{{u"from"_s, u"hook"_s}, {u"text"_s, r.field("TEXT")}});
        return std::nullopt;
    });

    // TEXT decodes to "a+b c" before the hook reads it: %2B becomes a plus sign and + becomes a
    // space.
    auto echo = post("ACTION=echo&TEXT=a%2Bb+c");
    auto fixed = post("ACTION=fixed");
    auto other = post("ACTION=other");
    QTRY_VERIFY(echo->reply->isFinished() && fixed->reply->isFinished() && other->reply->isFinished());
    QCOMPARE(QJsonDocument::fromJson(echo->body()).object(),
             (QJsonObject{{u"from"_s, u"hook"_s}, {u"text"_s, u"a+b c"_s}}));
    QCOMPARE(fixed->body(), QByteArray(R"({"from":"script"})"));
    QCOMPARE(QJsonDocument::fromJson(other->body()).object().value(u"info"_s).toString(),
             u"unscripted other"_s);
}

void TestFakeService::stopReleasesStallAndStartsAgain() {
    // A separate instance, so stopping it leaves the shared service running for the other slots.
    FakeService own;
    QVERIFY(own.start());
    own.on("logout", Reply::stalled());
    auto x =
        send("POST", own.baseUrl() + u"/v4/api.php"_s, "ACTION=logout", "application/x-www-form-urlencoded");
    QTRY_COMPARE(own.count("logout"), 1);

    own.stop(); // must return although a request is held
    QVERIFY(!own.isRunning());
    QTRY_VERIFY(x->reply->isFinished());
    QVERIFY(x->reply->error() != QNetworkReply::NoError);

    // Scripts and records survive a restart.
    QVERIFY(own.start());
    QVERIFY(own.port() > 0);
    // baseUrl must end with the port the service is listening on after the restart.
    QVERIFY(own.baseUrl().endsWith(u':' + QString::number(own.port())));
    own.on("logout", Reply::json(QByteArray(R"({"status":"ok"})")));
    auto again =
        send("POST", own.baseUrl() + u"/v4/api.php"_s, "ACTION=logout", "application/x-www-form-urlencoded");
    QTRY_VERIFY(again->reply->isFinished());
    QCOMPARE(again->reply->error(), QNetworkReply::NoError);
    // Two logout requests are recorded: the one stalled before stop and this one, since records
    // survive a restart.
    QCOMPARE(own.count("logout"), 2);
}

void TestFakeService::certificateIsChecked_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("withTestCa");
    QTest::addColumn<QNetworkReply::NetworkError>("error");

    QTest::newRow("IP address, CA trusted") << u"127.0.0.1"_s << true << QNetworkReply::NoError;
    QTest::newRow("localhost, CA trusted") << u"localhost"_s << true << QNetworkReply::NoError;
    // Verified against the system CAs alone, the test server's certificate fails the handshake.
    QTest::newRow("CA not trusted") << u"127.0.0.1"_s << false << QNetworkReply::SslHandshakeFailedError;
}

void TestFakeService::certificateIsChecked() {
    QFETCH(QString, host);
    QFETCH(bool, withTestCa);
    QFETCH(QNetworkReply::NetworkError, error);

    // exportEnvironment sets the variables the client reads, pointing both URLs at this service
    // and the CA file at the test CA.
    fake.exportEnvironment();
    QCOMPARE(qEnvironmentVariable("ORVELLE_API_URL"), fake.baseUrl());
    QCOMPARE(qEnvironmentVariable("ORVELLE_WEB_URL"), fake.baseUrl());
    QCOMPARE(qEnvironmentVariable("ORVELLE_CA_FILE"), FakeService::caFile());
    // The CA file holds exactly one certificate.
    QCOMPARE(QSslCertificate::fromPath(FakeService::caFile()).size(), 1);

    fake.on("version", Reply::json(QByteArray(R"({"status":"ok"})")));
    auto x = send("POST", u"https://%1:%2/v4/api.php"_s.arg(host).arg(fake.port()), "ACTION=version",
                  "application/x-www-form-urlencoded", 0, withTestCa);
    QTRY_VERIFY(x->reply->isFinished());
    QCOMPARE(x->reply->error(), error);
}

// Uses a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestFakeService)
#include "tst_fakeservice.moc"
