#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QString>
#include <QUrl>
#include <functional>

// HTTPS transfers. Each request goes out on a new connection ("Connection: close"). No redirect is
// followed: a 3xx answer is the result like any other status. The time-out counts from the last progress;
// Qt reports it as OperationCanceledError.
namespace Http {

struct Result {
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int httpStatus = 0;
};

// What is read of an answer is capped: a transfer that goes past its cap is cut off and fails like a
// lost connection (an API reply then reads as "Connection failed", a picture as not downloaded). A
// compressed answer is capped before and after inflating.
inline constexpr qint64 kMaxReplyBytes = qint64(64) << 20;   // API replies and the upload's reply
inline constexpr qint64 kMaxPictureBytes = qint64(16) << 20; // every picture
inline constexpr qint64 kMaxStyleSheetBytes = qint64(1) << 20;

inline constexpr int kDefaultTransferTimeoutMs = 30000;
inline constexpr int kDefaultDownloadTimeoutMs = 20000;
inline constexpr int kDefaultUploadTimeoutMs = 120000;
void setTransferTimeout(int ms); // tests shorten it
void setDownloadTimeout(int ms); // tests shorten it
void setUploadTimeout(int ms);   // tests shorten it
int uploadTimeout();
// The waits that hold the window (postBlocking) end at these, however the answer trickles in.
inline constexpr int kDefaultUploadDeadlineMs = 600000;
inline constexpr int kSignOutDeadlineMs = 60000;
void setUploadDeadline(int ms); // tests shorten it
int uploadDeadline();

// The answer arrived whole, whatever its HTTP status; false when the transfer failed, timed out or was
// cut off.
bool answeredWhole(const Result& result);

// Waits in a nested event loop, so timers, clicks and menu commands run meanwhile.
Result post(const QUrl& url, const QByteArray& body, const QByteArray& contentType,
            const QByteArray& userAgent);

// Waits without handling any event of the calling thread: the transfer runs on a worker thread with
// its own network manager. timeoutMs < 0: the transfer time-out. The whole wait ends after deadlineMs
// at the latest, as a time-out. whileWaiting, when given, runs on the calling thread every
// kWaitTickMs meanwhile (and only it runs there), so the caller can keep drawing what it shows.
inline constexpr int kWaitTickMs = 80;
Result postBlocking(const QUrl& url, const QByteArray& body, const QByteArray& contentType,
                    const QByteArray& userAgent, int timeoutMs, int deadlineMs,
                    const std::function<void()>& whileWaiting = {});

// A picture by GET into a file, yielding while it waits, with the download time-out and the picture
// cap. Any complete answer counts, whatever its HTTP status: the body is what the file receives. The
// file is replaced only by a complete transfer.
bool download(const QUrl& url, const QString& filePath, const QByteArray& userAgent);

// Starts a GET with the download time-out and returns at once, for what may arrive in its own time (the
// pictures inside a page, a style sheet). done runs with the answer once the transfer has ended, unless
// context has gone by then; the transfer ends when context goes.
void getLater(const QUrl& url, const QByteArray& userAgent, qint64 maxBytes, QObject* context,
              std::function<void(const Result&)> done);

} // namespace Http
