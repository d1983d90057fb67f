#include "upload/uploadpicture.h"

#include "upload/uploadrules.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPainter>

QImage readPictureFile(const QString& path) {
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    return reader.read();
}

QImage readPictureFileToSend(const QString& path) {
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    // The size rule gives the turned picture the turned size, so it can be applied before the turn.
    const QSize stored = reader.size();
    if (stored.isValid()) {
        const QSize sent = uploadSize(stored, false);
        if (sent != stored) reader.setScaledSize(sent);
    }
    return reader.read();
}

namespace {

// A 32-bit picture without transparency. Transparent parts go onto white, as in a new opaque picture;
// JPEG has no transparency and would otherwise turn them black.
QImage opaque(const QImage& picture) {
    if (!picture.hasAlphaChannel()) return picture.convertToFormat(QImage::Format_RGB32);
    QImage result(picture.size(), QImage::Format_RGB32);
    result.fill(Qt::white);
    QPainter(&result).drawImage(0, 0, picture);
    return result;
}

} // namespace

QImage pictureAtSize(const QImage& picture, QSize size) {
    if (picture.size() == size || picture.isNull()) return picture;
    return opaque(picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

QByteArray encodeThroughTempFile(const QImage& picture, const QString& folder) {
    if (folder.isEmpty()) return QByteArray();
    const QString path = QDir(folder).filePath(QLatin1String(kUploadFileName));
    QFile::remove(path);
    bool written = false;
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                      QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            written = opaque(picture).save(&file, "JPEG", kUploadJpegQuality) && file.flush();
    }
    QByteArray bytes;
    if (written) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
    }
    QFile::remove(path);
    return bytes;
}
