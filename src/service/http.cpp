#include "service/http.h"

#include "service/gzip.h"
#include "service/savefile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <memory>

namespace {

std::atomic<int> g_timeoutMs{Http::kDefaultTransferTimeoutMs};
std::atomic<int> g_downloadTimeoutMs{Http::kDefaultDownloadTimeoutMs};
std::atomic<int> g_uploadTimeoutMs{Http::kDefaultUploadTimeoutMs};
std::atomic<int> g_uploadDeadlineMs{Http::kDefaultUploadDeadlineMs};

QNetworkRequest makeRequest(const QUrl& url, const QByteArray& userAgent,
                            int timeoutMs = g_timeoutMs.load()) {
    QNetworkRequest req(url);
    req.setRawHeader("User-Agent", userAgent);
    req.setRawHeader("Connection", "close");
    // Asked for by hand, so Qt leaves a compressed body to us: Qt 6.4 inflates a large one so slowly that
    // the transfer time-out ends it (a 60,000-message inbox took 50 s), and refuses one that inflates past
    // a fixed ratio.
    req.setRawHeader("Accept-Encoding", "gzip");
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // A redirect would re-post the form (an auth code, a sign-in key) to wherever it points; the 3xx answer
    // is the reply instead.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    req.setTransferTimeout(timeoutMs);
    return req;
}

constexpr qint64 kReadBufferBytes = qint64(1) << 20;

// Collects an answer as it arrives, and cuts the transfer off once it goes past its cap: a service that
// never stops sending would otherwise fill the memory.
class CappedBody {
public:
    CappedBody(QNetworkReply* reply, qint64 maxBytes)
        : m_reply(reply)
        , m_max(maxBytes) {
        // Without a limit of its own the reply takes in whatever the connection gives, faster than it
        // is read here: an endless answer on a fast line filled gigabytes before the cap was seen.
        reply->setReadBufferSize(kReadBufferBytes);
    }
    void take() {
        if (m_capped || !m_reply->isOpen()) return;
        // Read straight into the answer: going through readAll() copied every byte of it once more.
        for (qint64 available; (available = m_reply->bytesAvailable()) > 0;) {
            if (m_body.size() + available > m_max) {
                m_capped = true;
                m_body.clear();
                m_body.squeeze();
                m_reply->abort();
                return;
            }
            const qsizetype at = m_body.size();
            m_body.resize(at + available);
            const qint64 got = m_reply->read(m_body.data() + at, available);
            m_body.truncate(at + std::max<qint64>(got, 0));
            if (got <= 0) return;
        }
    }
    bool capped() const { return m_capped; }
    QByteArray& body() { return m_body; }

private:
    QNetworkReply* m_reply;
    qint64 m_max;
    QByteArray m_body;
    bool m_capped = false;
};

// The finished reply's answer, inflated when it came compressed.
Http::Result readResult(QNetworkReply* reply, CappedBody& capped, qint64 maxBytes) {
    Http::Result result;
    capped.take();
    result.error = capped.capped() ? QNetworkReply::OperationCanceledError : reply->error();
    result.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (capped.capped()) return result;
    result.body = std::move(capped.body());
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    if (encoding == "gzip" || encoding == "x-gzip") {
        std::optional<QByteArray> inflated = gunzip(result.body, maxBytes);
        if (!inflated) {
            result.error = QNetworkReply::ProtocolFailure;
            result.body.clear();
            return result;
        }
        result.body = std::move(*inflated);
    }
    return result;
}

// Runs the event loop until the reply ends, the answer goes past maxBytes or deadlineMs (when above 0)
// has passed. A quit of the application also ends nested loops, so an unfinished reply is aborted and
// reads as a failure.
Http::Result finish(QNetworkReply* reply, qint64 maxBytes, int deadlineMs = 0) {
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> guard(reply, [](QNetworkReply* r) {
        r->disconnect();
        r->deleteLater();
    });
    CappedBody body(reply, maxBytes);
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&body] { body.take(); });
        QTimer deadline;
        if (deadlineMs > 0) {
            deadline.setSingleShot(true);
            QObject::connect(&deadline, &QTimer::timeout, &loop, [reply] { reply->abort(); });
            deadline.start(deadlineMs);
        }
        loop.exec();
    }
    if (!reply->isFinished()) {
        reply->abort();
        Http::Result result;
        result.error = QNetworkReply::OperationCanceledError;
        return result;
    }
    return readResult(reply, body, maxBytes);
}

} // namespace

namespace Http {

void setTransferTimeout(int ms) {
    g_timeoutMs = ms;
}
void setDownloadTimeout(int ms) {
    g_downloadTimeoutMs = ms;
}
void setUploadTimeout(int ms) {
    g_uploadTimeoutMs = ms;
}
int uploadTimeout() {
    return g_uploadTimeoutMs.load();
}
void setUploadDeadline(int ms) {
    g_uploadDeadlineMs = ms;
}
int uploadDeadline() {
    return g_uploadDeadlineMs.load();
}

bool answeredWhole(const Result& r) {
    // Qt turns an HTTP error status into a reply error; the answer still arrived whole.
    return r.error == QNetworkReply::NoError ||
           (r.httpStatus != 0 && r.error >= QNetworkReply::ContentAccessDenied &&
            r.error != QNetworkReply::ProtocolUnknownError && r.error != QNetworkReply::ProtocolFailure);
}

// Every request has a manager of its own, freed with it. One manager kept for all of them grew by about
// 8 kB with each TLS 1.3 connection (the session tickets of every connection stay in the TLS context it
// keeps for the host): 8 MB over 1,000 polls, without end.
Result post(const QUrl& url, const QByteArray& body, const QByteArray& contentType,
            const QByteArray& userAgent) {
    QNetworkAccessManager manager;
    QNetworkRequest req = makeRequest(url, userAgent);
    req.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    return finish(manager.post(req, body), kMaxReplyBytes);
}

Result postBlocking(const QUrl& url, const QByteArray& body, const QByteArray& contentType,
                    const QByteArray& userAgent, int timeoutMs, int deadlineMs,
                    const std::function<void()>& whileWaiting) {
    Result result;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        QNetworkAccessManager manager;
        QNetworkRequest req = makeRequest(url, userAgent, timeoutMs < 0 ? g_timeoutMs.load() : timeoutMs);
        req.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
        result = finish(manager.post(req, body), kMaxReplyBytes, deadlineMs);
    }));
    worker->start();
    if (whileWaiting) {
        while (!worker->wait(QDeadlineTimer(kWaitTickMs)))
            whileWaiting();
    } else {
        worker->wait();
    }
    return result;
}

bool download(const QUrl& url, const QString& filePath, const QByteArray& userAgent) {
    QNetworkAccessManager manager;
    const Result r =
        finish(manager.get(makeRequest(url, userAgent, g_downloadTimeoutMs.load())), kMaxPictureBytes);
    if (!answeredWhole(r)) return false;
    // Downloads go into the shared temporary folder under names known in advance.
    return saveReplacingLink(filePath, r.body);
}

void getLater(const QUrl& url, const QByteArray& userAgent, qint64 maxBytes, QObject* context,
              std::function<void(const Result&)> done) {
    // The manager goes with the application at the latest, so a transfer still running at the end is
    // not leaked.
    auto* manager = new QNetworkAccessManager(QCoreApplication::instance());
    QNetworkReply* reply = manager->get(makeRequest(url, userAgent, g_downloadTimeoutMs.load()));
    auto body = std::make_shared<CappedBody>(reply, maxBytes);
    QObject::connect(reply, &QNetworkReply::readyRead, manager, [body] { body->take(); });
    const QMetaObject::Connection delivery = QObject::connect(
        reply, &QNetworkReply::finished, context,
        [reply, body, maxBytes, done = std::move(done)] { done(readResult(reply, *body, maxBytes)); });
    QObject::connect(reply, &QNetworkReply::finished, manager, &QObject::deleteLater);
    // Nobody waits for it any more: the transfer ends at once, without telling the one going away.
    QObject::connect(context, &QObject::destroyed, reply, [reply, delivery] {
        QObject::disconnect(delivery);
        reply->abort();
    });
}

} // namespace Http
