#include "upload/uploadrules.h"

#include "service/reply.h"

#include <QJsonObject>

namespace {

// Product in integers, division in floating point, fraction dropped; a sliver of a picture still keeps
// one row or column, since a picture of no pixels cannot be encoded.
int scaledSide(int side, int longer) {
    const qint64 product = qint64(side) * kUploadSmallSide;
    return qMax(1, static_cast<int>(static_cast<double>(product) / longer));
}

} // namespace

QSize uploadSize(QSize picture, bool hd) {
    const int w = picture.width();
    const int h = picture.height();
    if ((w <= kUploadSmallSide && h <= kUploadSmallSide) || hd) return picture;
    if (h < w) return {kUploadSmallSide, scaledSide(h, w)};
    return {scaledSide(w, h), kUploadSmallSide};
}

QByteArray uploadBoundary(const QString& appId) {
    return "KWX" + appId.toUtf8();
}

QByteArray uploadContentType(const QByteArray& boundary) {
    return "multipart/form-data; boundary=" + boundary;
}

QByteArray uploadBody(const QByteArray& boundary, const QString& authKey, const QByteArray& jpeg) {
    const QByteArray crlf = "\r\n";
    const QByteArray line = "--" + boundary + crlf;
    const QByteArray key = authKey.toUtf8();
    QByteArray body;
    body.reserve(jpeg.size() + key.size() + 3 * boundary.size() + 256);
    body += crlf;
    body += line;
    body += "Content-Disposition: form-data; name=\"AUTH\"" + crlf;
    body += crlf;
    body += key + crlf;
    body += line;
    body += "Content-Disposition: form-data; name=\"SKEVupload\"; filename=\"uploadTMP.jpg\"" + crlf;
    body += "Content-Type: image/jpeg" + crlf;
    body += "Content-Transfer-Encoding: binary" + crlf;
    body += crlf;
    body += jpeg + crlf;
    body += "--" + boundary + "--" + crlf;
    return body;
}

UploadOutcome uploadOutcome(const QByteArray& replyText) {
    if (replyText.isEmpty()) return {kUploadFailed, true};
    // Read as every reply is; an answer that is no JSON object has neither key, so it reads as a failure.
    const QJsonObject reply = parseReply(replyText, "{}").object;
    const QString key = sameWord(statusOf(reply), "ok") ? QStringLiteral("success") : QStringLiteral("info");
    return {readText(reply, key).value_or(kUploadFailed), false};
}
