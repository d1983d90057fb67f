/*
 * Shared helpers of the window test base: they return the current fixture window, redirect the
 * temporary folder, filter the service's recorded requests, run an upload by a drop, and switch
 * the mode panel's tab by Tab value.
 */
#include "windowtest.h"

#include "drop.h"

#include "shell/orvelle.h"
#include "ui/messagebox.h"
#include "upload/imagewell.h"
#include "upload/uploader.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

const QObject* WindowTest::windowObject() const {
    return w();
}

void WindowTest::useTemporaryFolder(const QTemporaryDir& folder) {
    QVERIFY(folder.isValid());
    // QDir::tempPath reads TMPDIR. The canonical form is compared because the folder's path may
    // pass through a symlink.
    qputenv("TMPDIR", QFile::encodeName(folder.path()));
    QCOMPARE(QDir::tempPath(), QDir(folder.path()).canonicalPath());
}

QList<FakeService::Request> WindowTest::pictureRequests() {
    QList<FakeService::Request> gets;
    const QList<FakeService::Request> all = svc().requests();
    for (const FakeService::Request& r : all)
        if (r.method == "GET") gets.append(r);
    return gets;
}

void WindowTest::dropPhotoToUpload() {
    QMimeData item;
    QImage picture(200, 150, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    item.setImageData(picture);
    // The answer is set before the drop so that the confirmation box is accepted without input.
    MessageBox::setNextAnswer(true);
    QVERIFY(dropOnto(w()->uploaderWindow()->uploadImage, &item));
    // The drop is taken up from the event loop; the upload then blocks until it ends.
    QTRY_VERIFY(!MessageBox::shown().isEmpty());
}

void WindowTest::showTab(Tab tab) const {
    modePanel()->setCurrentIndex(tabIndex(tab));
}

Tab WindowTest::shownTab() const {
    return tabAt(modePanel()->currentIndex());
}
