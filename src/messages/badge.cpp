#include "messages/badge.h"

#include <QFont>
#include <QPainter>

namespace {

// The badge in its design units (disc 45 x 45), drawn at `scale` pixels per unit.
void drawBadge(QImage& image, qint32 count, qreal scale) {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(scale, scale);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xFF, 0x00, 0x00));
    painter.drawEllipse(QRectF(0, 0, 45, 45));
    QFont font = painter.font();
    // Pixels, not points: the icon is an image, whatever the screen's resolution.
    font.setPixelSize(25);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(0xFF, 0xFF, 0xFF));
    painter.drawText(QPointF(count < 10 ? 15 : 7, 30), QString::number(count));
}

} // namespace

QImage badgedIcon(const QImage& icon, qint32 count) {
    QImage image = icon.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (count <= 0 || image.isNull()) return image;
    drawBadge(image, count, 1.0);
    return image;
}

QImage trayBadgedIcon(const QImage& icon, qint32 count, int size) {
    QImage image = icon.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // `size` counts pixels, whatever the ratio of the picture it was drawn from.
    image.setDevicePixelRatio(1.0);
    if (count <= 0 || image.isNull()) return image;
    drawBadge(image, count, size * 2.0 / 3.0 / 45.0);
    return image;
}
