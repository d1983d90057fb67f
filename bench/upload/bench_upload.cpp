// Times the upload's preparation of a 4000 x 3000 JPEG in the fast mode - decoding the file, shrinking it
// to 600 on its longer side, encoding it at quality 80 through "uploadTMP.jpg" and reading it back - against
// a bare QImage load, smooth scale and in-memory encode of the same file. The photo is made here.
#include "upload/uploadpicture.h"
#include "upload/uploadrules.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <vector>

namespace {

constexpr int kRuns = 7;

// Smooth gradients with fine noise, so the encoder meets about what a camera gives it.
QImage cameraLikePhoto() {
    QImage photo(4000, 3000, QImage::Format_RGB32);
    QRandomGenerator random(42);
    for (int y = 0; y < photo.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) {
            const int noise = int(random.bounded(24));
            line[x] = qRgb((x * 255 / 4000 + noise) & 0xff, (y * 255 / 3000 + noise) & 0xff,
                           ((x + y) * 255 / 7000 + noise) & 0xff);
        }
    }
    QPainter p(&photo);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 40; ++i) {
        p.setBrush(QColor::fromHsv(i * 9, 180, 200));
        p.drawEllipse(QPoint(int(random.bounded(4000)), int(random.bounded(3000))), 300, 200);
    }
    return photo;
}

QByteArray program(const QString& file, const QString& folder) {
    const QImage picture = readPictureFile(file);
    return encodeThroughTempFile(pictureAtSize(picture, uploadSize(picture.size(), false)), folder);
}

QByteArray bare(const QString& file) {
    const QImage scaled = QImage(file).scaled(600, 450, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    scaled.save(&buffer, "JPEG", 80);
    return buffer.data();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("camera.jpg"));
    if (!cameraLikePhoto().save(file, "JPEG", 92)) {
        out << "could not write the test photo\n";
        return 1;
    }
    out << "build type: " << BENCH_BUILD_TYPE << ", photo " << QFileInfo(file).size() / 1024 << " KiB, "
        << kRuns << " runs each, median\n";

    std::vector<double> ours, plain;
    qsizetype oursSize = 0, plainSize = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        oursSize = program(file, dir.path()).size();
        ours.push_back(t.nsecsElapsed() / 1e6);
        t.start();
        plainSize = bare(file).size();
        plain.push_back(t.nsecsElapsed() / 1e6);
    }
    const double a = median(ours), b = median(plain);
    out << QStringLiteral("upload preparation: %1 ms (JPEG %2 bytes)\n").arg(a, 0, 'f', 1).arg(oursSize);
    out << QStringLiteral("bare decode-scale-encode: %1 ms (JPEG %2 bytes)\n")
               .arg(b, 0, 'f', 1)
               .arg(plainSize);
    out << QStringLiteral("ratio: %1x (target at most 1.2x)\n").arg(a / b, 0, 'f', 2);
    return 0;
}
