#include "service/http.h"

#include "service/savefile.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <memory>

namespace {

std::atomic<int> g_timeoutMs{Http::kDefaultTransferTimeoutMs};
std::atomic<int> g_downloadTimeoutMs{Http::kDefaultDownloadTimeoutMs};
std::atomic<int> g_uploadTimeoutMs{Http::kDefaultUploadTimeoutMs};

// One manager for the UI thread; "Connection: close" still gives every request its own connection.
QPointer<QNetworkAccessManager> g_manager;

QNetworkAccessManager* sharedManager()
{
    if (!g_manager)
        g_manager = new QNetworkAccessManager(QCoreApplication::instance());
    return g_manager;
}

QNetworkRequest makeRequest(const QUrl& url, const QByteArray& userAgent, int timeoutMs = g_timeoutMs.load())
{
    QNetworkRequest req(url);
    req.setRawHeader("User-Agent", userAgent);
    req.setRawHeader("Connection", "close");
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // A redirect would re-post the form (an auth code, a sign-in key) to wherever it points; the 3xx answer
    // is the reply instead.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    req.setTransferTimeout(timeoutMs);
    return req;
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
    Http::Result result;
    if (!reply->isFinished()) {
        reply->abort();
        result.error = QNetworkReply::OperationCanceledError;
        return result;
    }
    result.error = reply->error();
    result.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = reply->readAll();
    return result;
}

} // namespace

namespace Http {

void closeConnections() { delete g_manager.data(); }

void setTransferTimeout(int ms) { g_timeoutMs = ms; }
int transferTimeout() { return g_timeoutMs.load(); }
void setDownloadTimeout(int ms) { g_downloadTimeoutMs = ms; }
int downloadTimeout() { return g_downloadTimeoutMs.load(); }
void setUploadTimeout(int ms) { g_uploadTimeoutMs = ms; }
int uploadTimeout() { return g_uploadTimeoutMs.load(); }

bool answeredWhole(const Result& r)
{
    // Qt turns an HTTP error status into a reply error; the answer still arrived whole.
    return r.error == QNetworkReply::NoError ||
           (r.httpStatus != 0 && r.error >= QNetworkReply::ContentAccessDenied &&
            r.error != QNetworkReply::ProtocolUnknownError && r.error != QNetworkReply::ProtocolFailure);
}

Result post(const QUrl& url, const QByteArray& body, const QByteArray& contentType, const QByteArray& userAgent)
{
    QNetworkRequest req = makeRequest(url, userAgent);
    req.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    return finish(sharedManager()->post(req, body));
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
    const Result r = finish(sharedManager()->get(makeRequest(url, userAgent, g_downloadTimeoutMs.load())));
    if (!answeredWhole(r))
        return false;
    return saveWhole(filePath, r.body);
}

} // namespace Http
