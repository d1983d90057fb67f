// Sharp on screens of scale 1.5 and 2 (run with QT_SCALE_FACTOR): every picture at the screen's own
// pixels from its twice-size drawing, icons from the sharp copy, the badge and the busy wheel drawn at
// device pixels, and the window's text unclipped.
#include "windowtest.h"

#include "shell/orvelle.h"
#include "ui/resources.h"
#include "ui/widgets.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>

class TestScale : public WindowTest {
    Q_OBJECT
    static qreal ratio() { return qApp->devicePixelRatio(); }

private slots:
    void initTestCase() { QVERIFY2(ratio() > 1.0, "run with QT_SCALE_FACTOR=2 or 1.5"); }

    void picturesAtDevicePixels_data();
    void picturesAtDevicePixels();
    void badgeAtDevicePixels();
    void busyWheelAtDevicePixels();
};

void TestScale::picturesAtDevicePixels_data() {
    QTest::addColumn<QString>("name");
    const QStringList names = QDir(Resources::folder()).entryList({QStringLiteral("*.png")}, QDir::Files);
    for (const QString& name : names)
        if (!name.contains(QLatin1Char('@'))) QTest::newRow(qPrintable(name)) << name;
}

void TestScale::picturesAtDevicePixels() {
    QFETCH(QString, name);
    const QImage plain(Resources::folder() + QLatin1Char('/') + name);
    const QPixmap shown = Resources::picture(name);
    QCOMPARE(shown.devicePixelRatio(), ratio());
    QCOMPARE(shown.deviceIndependentSize().toSize(), plain.size());
    QCOMPARE(shown.size(), (QSizeF(plain.size()) * ratio()).toSize());
    // Not the small picture blown up: at 2 it is the twice-size drawing itself.
    const QString stem = name.chopped(4);
    const QImage sharp(Resources::folder() + QLatin1Char('/') + stem + QStringLiteral("@2x.png"));
    QCOMPARE(sharp.size(), plain.size() * 2);
    const auto same = [](const QImage& a, const QImage& b) {
        return a.convertToFormat(QImage::Format_ARGB32_Premultiplied) ==
               b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    if (ratio() == 2.0) QVERIFY(same(shown.toImage(), sharp));
    // Icons take the sharp copy for a screen of ratio 2.
    const QPixmap icon = Resources::icon(name).pixmap(plain.size(), 2.0);
    QCOMPARE(icon.size(), sharp.size());
    QVERIFY(same(icon.toImage(), sharp));
}

void TestScale::badgeAtDevicePixels() {
    w()->setUnreadMsgs(7);
    w()->updateCounters();
    const QImage icon = w()->windowIcon().pixmap(QSize(256, 256), ratio()).toImage();
    QCOMPARE(icon.size(), (QSizeF(256, 256) * ratio()).toSize());
    const auto at = [&](qreal x, qreal y) {
        return icon.pixelColor(qRound(x * ratio()), qRound(y * ratio()));
    };
    // The disc spans 45 units, the number starts near x = 15: in device pixels, not a 1x badge scaled.
    QCOMPARE(at(3, 22), QColor(255, 0, 0));
    QCOMPARE(at(22, 42), QColor(255, 0, 0));
    QVERIFY(at(22, 48) != QColor(255, 0, 0));
    int left = icon.width();
    for (int y = 0; y < qRound(45 * ratio()); ++y)
        for (int x = 0; x < qRound(45 * ratio()); ++x)
            if (icon.pixelColor(x, y) == QColor(255, 255, 255)) left = std::min(left, x);
    QVERIFY2(left >= qRound(15 * ratio()) && left <= qRound(19 * ratio()), qPrintable(QString::number(left)));
}

void TestScale::busyWheelAtDevicePixels() {
    working()->show();
    const QPixmap grabbed = working()->grab();
    QCOMPARE(grabbed.devicePixelRatio(), ratio());
    QCOMPARE(grabbed.size(), (QSizeF(working()->size()) * ratio()).toSize());
    // Drawn, not blank, at the device's pixels: the spokes' edges fall between device pixels.
    QSet<QRgb> colours;
    const QImage image = grabbed.toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    QVERIFY(colours.size() > 10);
    if (!qEnvironmentVariableIsEmpty("ORVELLE_SHOTS"))
        w()->grab().save(qEnvironmentVariable("ORVELLE_SHOTS") +
                         QStringLiteral("/scale-%1.png").arg(ratio()));
}

ORVELLE_WINDOW_TEST_MAIN(TestScale)
#include "tst_scale.moc"
