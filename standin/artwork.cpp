/*
 * Renders seeded placeholder pictures with QPainter and checks uploaded JPEG bytes. drawPortrait
 * and drawScene each start a std::mt19937 from the seed and draw shapes whose colours and
 * positions come from successive draws. Both hand the finished image to encode, which compresses
 * it to JPEG at quality 85 and records its size. probeJpeg goes the other way: it reads the size
 * from the header first and decodes only then, returning the dimensions with an empty jpeg string.
 */
#include "artwork.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <random>

namespace skev {

namespace {

// Saves into an in-memory QBuffer; the width and height returned are those of the QImage, not read
// back from the JPEG.
Picture encode(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return Picture{bytes.toStdString(), image.width(), image.height()};
}

// Takes one draw per call, so the order of hueColor calls is part of what a seed produces.
QColor hueColor(std::mt19937& rng, int saturation, int value) {
    return QColor::fromHsv(static_cast<int>(rng() % 360), saturation, value);
}

} // namespace

// Each rng() draw below is consumed in order, so adding, removing or reordering a draw changes the
// colours and sunglasses of every portrait for the same seed. Shapes are fractions of width and
// height: for 100 by 150 the head is the ellipse from x 28 to 72 and y 33 to 87.
Picture drawPortrait(uint32_t seed, int width, int height) {
    std::mt19937 rng(seed);
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, hueColor(rng, 90, 230));
    sky.setColorAt(1, hueColor(rng, 140, 120));
    p.fillRect(image.rect(), sky);

    const qreal w = width, h = height;
    const QColor skin = QColor::fromHsv(20 + static_cast<int>(rng() % 20), 60 + static_cast<int>(rng() % 90),
                                        140 + static_cast<int>(rng() % 100));
    const QColor leather =
        QColor::fromHsv(static_cast<int>(rng() % 360), 40, 25 + static_cast<int>(rng() % 30));
    // Shoulders in a jacket, a head, and a peaked cap.
    p.setPen(Qt::NoPen);
    p.setBrush(leather);
    // The jacket rectangle runs from 0.66h to 1.16h, past the bottom edge, so only its rounded top
    // corners show.
    p.drawRoundedRect(QRectF(w * 0.08, h * 0.66, w * 0.84, h * 0.5), w * 0.3, w * 0.3);
    p.setBrush(skin);
    p.drawRect(QRectF(w * 0.42, h * 0.52, w * 0.16, h * 0.16));
    p.drawEllipse(QRectF(w * 0.28, h * 0.22, w * 0.44, h * 0.36));
    p.setBrush(QColor(20, 20, 24));
    p.drawRoundedRect(QRectF(w * 0.24, h * 0.16, w * 0.52, h * 0.1), 4, 4);
    QPainterPath peak;
    peak.moveTo(w * 0.28, h * 0.26);
    peak.quadTo(w * 0.5, h * 0.33, w * 0.78, h * 0.26);
    peak.lineTo(w * 0.28, h * 0.26);
    p.drawPath(peak);
    p.setBrush(QColor(200, 170, 60));
    p.drawEllipse(QPointF(w * 0.5, h * 0.21), w * 0.04, w * 0.04);
    // One last draw decides the sunglasses, for about half the portraits.
    if (rng() % 2) { // sunglasses
        p.setBrush(QColor(10, 10, 10));
        p.drawRoundedRect(QRectF(w * 0.33, h * 0.34, w * 0.14, h * 0.05), 3, 3);
        p.drawRoundedRect(QRectF(w * 0.53, h * 0.34, w * 0.14, h * 0.05), 3, 3);
    }
    p.end();
    return encode(image);
}

Picture drawScene(uint32_t seed, int width, int height) {
    std::mt19937 rng(seed);
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, hueColor(rng, 120, 240));
    sky.setColorAt(1, hueColor(rng, 60, 200));
    p.fillRect(image.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 240, 180));
    // The radius is a sixth of the shorter side but at least 4 pixels: 600 by 450 gives 75, and 20
    // by 20 gives 4.
    const int sun = std::max(4, std::min(width, height) / 6);
    // The centre lies anywhere across the width and between a fifth and two fifths of the height,
    // e.g. y from 90 to 180 for a height of 450.
    p.drawEllipse(
        QPoint(static_cast<int>(rng() % width), height / 5 + static_cast<int>(rng() % (height / 5 + 1))), sun,
        sun);
    // A few hills, darker towards the front.
    for (int layer = 0; layer < 3; ++layer) {
        QPainterPath hill;
        // Bases sit at 0.55, 0.70 and 0.85 of the height. Later layers are drawn over earlier ones
        // and get a lower HSV value (170, 125, 80), so the front is darkest.
        const qreal base = height * (0.55 + 0.15 * layer);
        hill.moveTo(0, height);
        hill.lineTo(0, base);
        const int bumps = 3 + static_cast<int>(rng() % 3);
        for (int i = 1; i <= bumps; ++i) {
            const qreal x = width * i / qreal(bumps);
            // Each bump's control point sits midway between its ends and rises from 0.05h to about
            // 0.215h above the base.
            hill.quadTo(x - width / (2.0 * bumps), base - height * (0.05 + (rng() % 100) / 600.0), x, base);
        }
        hill.lineTo(width, height);
        p.setBrush(QColor::fromHsv(90 + static_cast<int>(rng() % 60), 120, 170 - 45 * layer));
        p.drawPath(hill);
    }
    p.end();
    return encode(image);
}

std::optional<Picture> probeJpeg(std::string_view bytes) {
    // FF D8 is the JPEG start-of-image marker; input shorter than 4 bytes or lacking it is refused
    // before Qt sees it.
    if (bytes.size() < 4 || static_cast<unsigned char>(bytes[0]) != 0xFF ||
        static_cast<unsigned char>(bytes[1]) != 0xD8)
        return std::nullopt;
    // fromRawData wraps the bytes without copying, so they must stay alive until this function
    // returns.
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "JPEG");
    // A small file can claim a huge size; refuse before decoding it.
    const QSize size = reader.size();
    // reader.size() comes from the header alone, so an invalid size or a side over 8000 returns
    // nullopt before read() allocates the image.
    if (!size.isValid() || size.width() > 8000 || size.height() > 8000) return std::nullopt;
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    // The jpeg string is left empty; callers get only proof that decoding worked, plus the
    // dimensions.
    return Picture{std::string(), image.width(), image.height()};
}

} // namespace skev
