#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QSize>

// Pictures as tests make them.

// A picture in a few colours, so that a scaled or re-encoded copy can be told from another picture.
inline QImage testPicture(QSize size) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(QColor(30, 120, 200));
    QPainter p(&picture);
    p.fillRect(0, 0, size.width() / 3, size.height() / 2, Qt::yellow);
    p.fillRect(size.width() / 2, size.height() / 2, size.width() / 4, size.height() / 3, Qt::darkRed);
    return picture;
}

// The picture as the program encodes what it uploads: JPEG, quality 80.
inline QByteArray jpegOf(const QImage& picture) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", 80);
    return buffer.data();
}

// The bytes of a one-colour picture of this size, JPEG unless another format is named.
inline QByteArray pictureBytes(int width, int height, const char* format = "JPG") {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}
