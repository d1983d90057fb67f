#include "messages/badge.h"

#include <QFont>
#include <QPainter>

QImage badgedIcon(const QImage& icon, qint32 count)
{
    QImage image = icon.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (count <= 0 || image.isNull())
        return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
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
    return image;
}
