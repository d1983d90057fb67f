#pragma once

#include <QAnyStringView>
#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// An in-process HTTPS stand-in for the SKEV service, for tests that drive the real client.
//
// It listens on 127.0.0.1 (a free port) with a certificate from TestCa, records every request and answers
// from scripts: per "ACTION" of POST /v4/api.php, per exact path, per path prefix, or from a hook.
// Scripts may be changed from the test thread at any time while requests are being served.
//
// Choice of the reply for a request, first match wins:
//   1. POST to exactly /v4/api.php with an "ACTION" field: queue(action), then on(action);
//   2. any method and path (matched without the query): queuePath(path), then onPath(path), then the
//      longest onPathPrefix();
//   3. the hook, if it returns a reply;
//   4. POST /v4/api.php: {"status":"error","info":"unscripted <ACTION>"}; anything else: 404, empty body.
class FakeService {
public:
    struct Reply {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json"; // empty: no Content-Type header
        int delayMs = 0;                             // wait before sending anything
        // Sends the body with chunked transfer encoding, dripChunk bytes every dripIntervalMs.
        int dripChunk = 0;
        int dripIntervalMs = 0;
        // Holds the request until reset(), releaseStalls() or stop(). Without dripChunk nothing is sent
        // before that, and then 503 with an empty body. With dripChunk the headers and the first dripChunk
        // bytes of the body (none for an empty body) go out first, and the connection is closed mid-body.
        bool stall = false;
        QList<QPair<QByteArray, QByteArray>> headers; // further response headers, such as Location

        static Reply json(const QJsonObject& object);
        static Reply json(const QByteArray& raw);
        static Reply text(const QByteArray& text); // text/plain; charset=utf-8
        static Reply bytes(const QByteArray& body, const QByteArray& contentType);
        static Reply empty(); // 200, empty body, no Content-Type
        static Reply stalled();

        Reply withStatus(int code) const;
        Reply delayed(int ms) const;
        Reply dripped(int chunkBytes, int intervalMs) const;
        Reply withHeader(const QByteArray& name, const QByteArray& value) const;
    };

    struct Request {
        QByteArray method;
        QString path;                         // percent-decoded, without the query
        QString query;                        // raw text after '?', empty without one
        QByteArray target;                    // raw request target as received
        QMap<QByteArray, QByteArray> headers; // lower-cased names; repeated headers joined with ", "
        // Decoded application/x-www-form-urlencoded body; empty for any other Content-Type.
        // A repeated name keeps its last value in `fields` and every value in `fieldList`.
        QMap<QString, QString> fields;
        QList<QPair<QString, QString>> fieldList;
        QString action;  // "ACTION" field of a POST to /v4/api.php, else empty
        QByteArray body; // exactly as received (multipart bodies included)

        QString field(QAnyStringView name) const { return fields.value(name.toString()); }
        QByteArray header(QByteArrayView lowerCaseName) const {
            return headers.value(lowerCaseName.toByteArray());
        }
    };

    // Called on a server thread, without any lock held: it may call the const methods of this class, and
    // must itself guard whatever it shares with the test thread. std::nullopt means "not mine".
    using Hook = std::function<std::optional<Reply>(const Request&)>;

    FakeService();
    ~FakeService(); // stop()
    FakeService(const FakeService&) = delete;
    FakeService& operator=(const FakeService&) = delete;

    // Binds a new port on each start. Returns false when the server cannot listen.
    bool start();
    // The same with another server certificate, such as one of TestCa::badServerFiles().
    bool start(const QString& certFile, const QString& keyFile);
    // Releases stalled requests, cuts delays and drips short, stops listening and joins every server
    // thread. Scripts and records are kept. An idle kept-alive connection delays it by up to a second.
    void stop();
    bool isRunning() const;

    int port() const;
    QString baseUrl() const; // "https://127.0.0.1:PORT"
    static QString caFile();
    // ORVELLE_API_URL and ORVELLE_WEB_URL = baseUrl(), ORVELLE_CA_FILE = caFile().
    void exportEnvironment() const;

    void on(QAnyStringView action, const Reply& reply);
    void queue(QAnyStringView action, const Reply& reply);
    void onPath(QAnyStringView path, const Reply& reply);
    void queuePath(QAnyStringView path, const Reply& reply);
    void onPathPrefix(QAnyStringView prefix, const Reply& reply);
    void onRequestHook(Hook hook);

    QList<Request> requests() const;
    QList<Request> requests(QAnyStringView action) const;
    QList<Request> requestsTo(QAnyStringView path) const;
    int count(QAnyStringView action) const;
    // The last request, or the last with this "ACTION"; a default Request when there is none.
    Request last(QAnyStringView action = {}) const;
    void clearRequests();

    // Lets every request held by a stall go, ending each as Reply::stall describes.
    void releaseStalls();
    // Clears every script, the hook and the records, and releases stalls.
    void reset();

    // Decodes an application/x-www-form-urlencoded body: pairs split on '&', name and value on the first
    // '=', '+' is a space, %XX a byte (kept as is when not two hex digits), then UTF-8. Empty pairs are
    // skipped; a pair without '=' has an empty value.
    static QList<QPair<QString, QString>> decodeForm(QByteArrayView body);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
