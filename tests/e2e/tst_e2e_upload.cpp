// The real upload window against the real local service: a dropped photo joins the member's photos and
// shows among them in the profile viewer.
#include "drop.h"
#include "standinmain.h"
#include "widgetprobes.h"

#include "members/profileviewer.h"
#include "service/endpoints.h"
#include "service/http.h"
#include "service/tempfolder.h"
#include "shell/orvelle.h"
#include "ui/widgets.h"
#include "upload/imagewell.h"
#include "upload/uploader.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

// Each test makes its own window and drops a file on the upload window through the test's drop
// helper.
class TestEndToEndUpload : public WindowTest {
    Q_OBJECT
    QJsonArray photosOf(const QString& memberId) {
        Fields fields{{"ACTION", "photos"}, {"ID", memberId}};
        return w()->callSKEVapi(fields).value("photos").toArray();
    }

    // Returns null when the upload window did not open or the drop was not taken.
    uploader* dropFile(const QString& path) {
        w()->menuItem("FileUpload")->trigger();
        uploader* up = w()->uploaderWindow();
        if (!up) return nullptr;
        // The mime data lives on this frame until dropOnto returns.
        QMimeData item;
        item.setUrls({QUrl::fromLocalFile(path)});
        return dropOnto(up->uploadImage, &item) ? up : nullptr;
    }

private slots:
    void init() {} // each test function makes its window when it needs it
    void cleanup() {
        f.signOut();
        f.destroy();
        // The temporary upload file must be gone after every test function, whether it was signed
        // in or not.
        QVERIFY(!QFile::exists(TempFolder::filePath(QStringLiteral("uploadTMP.jpg"))));
    }

    void shrunkPhotoJoinsMembersPhotos();
    void notSignedInIsRefused();
};

void TestEndToEndUpload::shrunkPhotoJoinsMembersPhotos() {
    f.make();
    f.signInWithCode(g_standin->authCodeA());
    QVERIFY(w()->SKEVconnected());
    const QJsonArray before = photosOf(StandinProcess::memberA());
    const QJsonArray otherBefore = photosOf(StandinProcess::memberB());

    QTemporaryDir dir;
    const QString file = dir.filePath("camera.JPG");
    // A dark 1600 x 1200 image with a light middle spanning x 400 to 1199 and y 300 to 899. The
    // extension is upper case.
    QImage photo(1600, 1200, QImage::Format_RGB32);
    photo.fill(QColor(90, 60, 30));
    QPainter(&photo).fillRect(400, 300, 800, 600, QColor(220, 200, 160));
    QVERIFY(photo.save(file, "JPEG", 95));

    uploader* up = dropFile(file);
    QVERIFY(up);
    QTRY_COMPARE(
        up->uploadResults->text(),
        QStringLiteral("Thank you! Your photo has been uploaded and will be reviewed by the SKEV team."));
    // 1600 x 1200 times 0.375 gives 600 x 450, keeping the 4:3 shape.
    QCOMPARE(up->uploadImage->picture().size(), QSize(600, 450));
    saveShot(up, "uploader-shrunk");

    const QJsonArray after = photosOf(StandinProcess::memberA());
    QCOMPARE(after.size(), before.size() + 1);
    // The last entry is taken as the photo just added and is fetched with the API user agent to
    // check its stored size.
    const QUrl added(after.last().toObject().value("src").toString());
    const QString copy = dir.filePath("added.jpg");
    QVERIFY(Http::download(added, copy, Endpoints::kApiUserAgent));
    QCOMPARE(QImage(copy).size(), QSize(600, 450));
    // Member B's photos must not change.
    QCOMPARE(photosOf(StandinProcess::memberB()), otherBefore);

    // The profile viewer counts it, and stepping back from the first photo shows it, the newest.
    up->close();
    w()->getProfile(StandinProcess::memberA());
    profileViewer* v = w()->profileViewerWindow();
    QVERIFY(v);
    QTRY_VERIFY(v->windowTitle().endsWith(QStringLiteral(" (%1 photos)").arg(after.size())));
    // With at least two photos, stepping back from photo 1 lands on the last, "Photo N of N".
    QVERIFY(after.size() > 1);
    QTest::mouseClick(v->prevPhoto, Qt::LeftButton);
    QTRY_VERIFY(v->photoInfoCaption->text().startsWith(QStringLiteral("Photo %1 of %1").arg(after.size())));
    const QImage shown = v->photoBox->backdrop().toImage();
    QCOMPARE(shown.size(), QSize(600, 450));
    // The dropped photo's dark border and light middle, through two JPEG encodings.
    const auto near = [](QColor a, QColor b) {
        // Each channel may differ by up to 11, allowing for two JPEG encodings.
        return qAbs(a.red() - b.red()) < 12 && qAbs(a.green() - b.green()) < 12 &&
               qAbs(a.blue() - b.blue()) < 12;
    };
    // At scale 0.375 the light middle spans x 150 to 450 and y 112 to 337, so (20, 20) is in the
    // border and (300, 225) in the middle.
    QVERIFY(near(shown.pixelColor(20, 20), QColor(90, 60, 30)));
    QVERIFY(near(shown.pixelColor(300, 225), QColor(220, 200, 160)));
}

void TestEndToEndUpload::notSignedInIsRefused() {
    f.make();
    QTemporaryDir dir;
    const QString file = dir.filePath("small.png");
    // A transparent 300 x 200 PNG, small enough that it is shown at its own size.
    QImage photo(300, 200, QImage::Format_ARGB32);
    photo.fill(Qt::transparent);
    QVERIFY(photo.save(file, "PNG"));
    uploader* up = dropFile(file);
    QVERIFY(up);
    // Signed out, the upload is refused with this text while the picture stays in the well.
    QTRY_COMPARE(up->uploadResults->text(), QStringLiteral("You are not signed in"));
    QCOMPARE(up->uploadImage->picture().size(), QSize(300, 200));
}

ORVELLE_STANDIN_TEST_MAIN(TestEndToEndUpload)
#include "tst_e2e_upload.moc"
