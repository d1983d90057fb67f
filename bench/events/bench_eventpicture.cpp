// Times the event picture step for a 4000 x 3000 photo: from the JPEG file in the temporary folder to the
// 200 x 200 canvas picture, as the program does it (scaled while decoded) and as a plain decode followed
// by a smooth scale would; and the fit alone from a picture already decoded.
#include "events/calendartext.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>

namespace {

constexpr int kRuns = 5;

double ms(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

double median(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

// A photo-like picture: gradients and shapes, so the JPEG is of a realistic size.
QImage photo(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, QColor(40, 90, 160));
    sky.setColorAt(1, QColor(230, 200, 150));
    p.fillRect(image.rect(), sky);
    for (int i = 0; i < 400; ++i) {
        p.setBrush(QColor::fromHsv((i * 37) % 360, 120 + i % 100, 100 + i % 150));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPoint((i * 7919) % width, (i * 104729) % height), 20 + i % 90, 15 + i % 70);
    }
    return image;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("skev_event_bench.jpg"));
    const QImage source = photo(4000, 3000);
    if (!source.save(file, "JPG", 85)) qFatal("cannot write the picture");

    QList<double> program, plain, fitOnly;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        const QImage shown = loadEventPicture(file);
        program.append(ms(t));
        if (shown.size() != QSize(kEventCanvasSide, kEventCanvasSide))
            qFatal("the canvas picture is %dx%d", shown.width(), shown.height());

        t.restart();
        const QImage whole(file);
        const QImage plainShown = fitEventPicture(whole);
        plain.append(ms(t));
        if (plainShown.size() != shown.size()) qFatal("the plain path gave another size");

        t.restart();
        const QImage fitted = fitEventPicture(source);
        fitOnly.append(ms(t));
        if (fitted.isNull()) qFatal("no fit");
    }

    out << "event picture 4000 x 3000 JPEG onto 200 x 200, " << BENCH_BUILD_TYPE << " build, " << kRuns
        << " runs, median (best) in ms\n";
    const auto line = [&](const QString& what, const QList<double>& v) {
        out << QStringLiteral("%1 %2\n").arg(what, -58).arg(
            QStringLiteral("%1 (%2)")
                .arg(median(v), 0, 'f', 2)
                .arg(*std::min_element(v.begin(), v.end()), 0, 'f', 2),
            18);
    };
    line(QStringLiteral("file to canvas, scaled while decoded (the program)"), program);
    line(QStringLiteral("file to canvas, whole decode then smooth scale"), plain);
    line(QStringLiteral("fit alone, from the decoded picture"), fitOnly);
    out << QStringLiteral("%1 %2\n")
               .arg(QStringLiteral("whole decode / scaled while decoded"), -58)
               .arg(QStringLiteral("%1x").arg(median(plain) / median(program), 0, 'f', 1), 18);
    out.flush();
    return 0;
}
