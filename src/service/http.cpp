#include "service/http.h"

#include "service/gzip.h"
#include "service/savefile.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QThread>
#include <atomic>
#include <memory>

namespace {

std::atomic<int> g_timeoutMs{Http::kDefaultTransferTimeoutMs};
std::atomic<int> g_downloadTimeoutMs{Http::kDefaultDownloadTimeoutMs};
std::atomic<int> g_uploadTimeoutMs{Http::kDefaultUploadTimeoutMs};

// An inflated reply past this is a compression bomb, not an answer.
constexpr qsizetype kMaxInflatedBytes = qsizetype(256) << 20;

QNetworkRequest makeRequest(const QUrl& url, const QByteArray& userAgent, int timeoutMs = g_timeoutMs.load())
{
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

// The finished reply's answer, inflated when it came compressed.
Http::Result readResult(QNetworkReply* reply)
{
    Http::Result result;
    result.error = reply->error();
    result.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = reply->readAll();
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    if (encoding == "gzip" || encoding == "x-gzip") {
        std::optional<QByteArray> inflated = gunzip(result.body, kMaxInflatedBytes);
        if (!inflated) {
            result.error = QNetworkReply::ProtocolFailure;
            result.body.clear();
            return result;
        }
        result.body = std::move(*inflated);
    }
    return result;
}

// Runs the event loop until the reply ends. A quit of the application also ends nested loops, so an
// unfinished reply is aborted and reads as a failure.
Http::Result finish(QNetworkReply* reply)
{
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> guard(reply, [](QNetworkReply* r) {
        r->disconnect();
        r->deleteLater();
    });
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!reply->isFinished()) {
        reply->abort();
        Http::Result result;
        result.error = QNetworkReply::OperationCanceledError;
        return result;
    }
    return readResult(reply);
}

} // namespace

namespace Http {

void setTransferTimeout(int ms) { g_timeoutMs = ms; }
void setDownloadTimeout(int ms) { g_downloadTimeoutMs = ms; }
void setUploadTimeout(int ms) { g_uploadTimeoutMs = ms; }
int uploadTimeout() { return g_uploadTimeoutMs.load(); }

bool answeredWhole(const Result& r)
{
    // Qt turns an HTTP error status into a reply error; the answer still arrived whole.
    return r.error == QNetworkReply::NoError ||
           (r.httpStatus != 0 && r.error >= QNetworkReply::ContentAccessDenied &&
            r.error != QNetworkReply::ProtocolUnknownError && r.error != QNetworkReply::ProtocolFailure);
}

// Every request has a manager of its own, freed with it. One manager kept for all of them grew by about
// 8 kB with each TLS 1.3 connection (the session tickets of every connection stay in the TLS context it
// keeps for the host): 8 MB over 1,000 polls, without end.
Result post(const QUrl& url, const QByteArray& body, const QByteArray& contentType, const QByteArray& userAgent)
{
    QNetworkAccessManager manager;
    QNetworkRequest req = makeRequest(url, userAgent);
    req.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    return finish(manager.post(req, body));
}

Result postBlocking(const QUrl& url, const QByteArray& body, const QByteArray& contentType,
                    const QByteArray& userAgent, int timeoutMs)
{
    Result result;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        QNetworkAccessManager manager;
        QNetworkRequest req = makeRequest(url, userAgent, timeoutMs < 0 ? g_timeoutMs.load() : timeoutMs);
        req.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
        result = finish(manager.post(req, body));
    }));
    worker->start();
    worker->wait();
    return result;
}

bool download(const QUrl& url, const QString& filePath, const QByteArray& userAgent)
{
    QNetworkAccessManager manager;
    const Result r = finish(manager.get(makeRequest(url, userAgent, g_downloadTimeoutMs.load())));
    if (!answeredWhole(r))
        return false;
    // Downloads go into the shared temporary folder under names known in advance.
    return saveReplacingLink(filePath, r.body);
}

void getLater(const QUrl& url, const QByteArray& userAgent, QObject* context,
              std::function<void(const Result&)> done)
{
    // The manager goes with the application at the latest, so a transfer still running at the end is
    // not leaked.
    auto* manager = new QNetworkAccessManager(QCoreApplication::instance());
    QNetworkReply* reply = manager->get(makeRequest(url, userAgent, g_downloadTimeoutMs.load()));
    QObject::connect(reply, &QNetworkReply::finished, context,
                     [reply, done = std::move(done)] { done(readResult(reply)); });
    QObject::connect(reply, &QNetworkReply::finished, manager, &QObject::deleteLater);
}

} // namespace Http
