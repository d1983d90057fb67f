#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

// What the photo upload sends and shows, without any window.

inline constexpr int kUploadSmallSide = 600;
inline constexpr int kUploadJpegQuality = 80;
inline constexpr char kUploadFileName[] = "uploadTMP.jpg";

// The size a picture goes up at. Small (both sides at most 600) and HD pictures keep their size; any
// other is shrunk so that its longer side is 600, the other side being the integer product divided in
// floating point with the fraction dropped, and never less than one pixel.
QSize uploadSize(QSize picture, bool hd);

// "KWX" followed by the application identifier.
QByteArray uploadBoundary(const QString& appId);
QByteArray uploadContentType(const QByteArray& boundary);

// The multipart body the service reads: a leading CR LF, the "AUTH" field with the sign-in key as UTF-8,
// the file field "SKEVupload" holding the JPEG bytes unchanged, and the closing boundary line; every line
// ends in CR LF.
QByteArray uploadBody(const QByteArray& boundary, const QString& authKey, const QByteArray& jpeg);

// What the window shows once the service has answered. Empty text (no answer, a time-out) shows the
// logo again; every other answer leaves the uploaded picture in the well. An answer that is not a JSON
// object, or lacks the text it should show, reads as the failure text.
struct UploadOutcome {
    QString text;
    bool showLogo = false;
};
UploadOutcome uploadOutcome(const QByteArray& replyText);

inline const QString kUploadFailed = QStringLiteral("Sorry, an error occurred during uploading");
