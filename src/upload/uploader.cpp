#include "upload/uploader.h"

#include "service/endpoints.h"
#include "service/http.h"
#include "service/requestclient.h"
#include "service/tempfolder.h"
#include "ui/messagebox.h"
#include "ui/resources.h"
#include "ui/widgets.h"
#include "upload/imagewell.h"
#include "upload/uploadpicture.h"
#include "upload/uploadrules.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QRadioButton>

namespace {

const QString kDragHere = QStringLiteral("Drag a photo into the box below");
const QString kNotPrepared =
    QStringLiteral("The photo could not be prepared, so nothing was sent (is the disk full?)");

QString dressCodeAddress() {
    return Endpoints::webBase().host() + QStringLiteral("/dresscode");
}

QString dressCodeMessage() {
    return QStringList{
        QStringLiteral(
            "All photos will be reviewed by the SKEV team after upload. Remember they must conform to "
            "the SKEV dresscode, which can be found at ") +
            dressCodeAddress(),
        QString(),
        QStringLiteral("What's allowed:"),
        QStringLiteral("Leather uniform"),
        QStringLiteral("Breeches"),
        QStringLiteral("Police bike leathers"),
        QString(),
        QStringLiteral("What's NOT allowed:"),
        QStringLiteral("Other bike leathers"),
        QStringLiteral("Chaps"),
        QStringLiteral("Harnesses"),
        QStringLiteral("Rubber"),
        QStringLiteral("Skinhead"),
        QStringLiteral("Sports gear"),
        QStringLiteral("T-shirts, underwear"),
        QStringLiteral("Nudity"),
        QStringLiteral("Nazi or SS"),
    }
        .join(QLatin1Char('\n'));
}

} // namespace

uploader::uploader(QWidget* owner, RequestClient& client)
    : QWidget(owner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::WindowMinimizeButtonHint)
    , m_client(client) {
    setObjectName(QStringLiteral("uploader"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("SKEV photo upload"));
    // Resizable; the controls keep their places.
    resize(650, 684);

    uploadResults = place(new QLabel(kDragHere, this), "uploadResults", 20, 0, 608, 26);
    uploadResults->setAlignment(Qt::AlignCenter);
    uploadResults->setTextFormat(Qt::PlainText);

    Label1 = place(new QLabel(QStringLiteral("Select upload speed and picture quality:"), this), "Label1", 24,
                   35, 299, 20);
    uploadTypeSmall = place(new QRadioButton(QStringLiteral("Faster (shrink photos)"), this),
                            "uploadTypeSmall", 298, 35, 163, 20);
    uploadTypeSmall->setChecked(true);
    uploadTypeHD =
        place(new QRadioButton(QStringLiteral("Slower (HD photos)"), this), "uploadTypeHD", 485, 35, 152, 20);

    uploadImage = place(new ImageWell(this), "uploadImage", 20, 56, 608, 608);
    uploadImage->setAccessibleName(QStringLiteral("Photo to upload"));
    uploadImage_Open();
    uploadWorking = place(new BusyIndicator(this), "uploadWorking", 604, 3, 20, 20);
    uploadWorking->hide();
    connect(uploadImage, &ImageWell::dropped, this, &uploader::uploadImage_DropObject);
}

void uploader::Open() {
    MessageBox::show(dressCodeMessage());
}

void uploader::uploadImage_Open() {
    showLogo();
    uploadImage->acceptPictureDrop();
    uploadImage->acceptFileDrop(QStringLiteral("image/jpeg"));
    uploadImage->acceptFileDrop(QStringLiteral("image/png"));
    // "image/pjeg" is left out: it names no type of the program, so it would let no further file in.
}

void uploader::showLogo() {
    uploadImage->setPicture(Resources::picture(QStringLiteral("SKEVlogoTrans.png")).toImage());
}

void uploader::uploadImage_DropObject(const QMimeData* item, Qt::DropAction) {
    QImage picture;
    if (item->hasImage()) {
        picture = qvariant_cast<QImage>(item->imageData());
    } else if (const QString file = uploadImage->firstAcceptedFile(item); !file.isEmpty()) {
        picture = decodeFile(file);
    } else {
        return;
    }
    takePicture(picture);
}

void uploader::openFiles(const QStringList& paths) {
    // A file manager chose them by their content, so their names are not checked as a drop's are.
    for (const QString& path : paths) {
        if (const QImage picture = decodeFile(path); !picture.isNull()) {
            takePicture(picture);
            return;
        }
    }
    takePicture(QImage());
}

QImage uploader::decodeFile(const QString& path) const {
    // A pipe or a device named like a photo would hold the window for as long as it gives bytes.
    if (!QFileInfo(path).isFile()) return QImage();
    // In the fast mode only what will be sent is decoded: a phone's 108-megapixel photo would not fit
    // Qt's decoding limit whole.
    return uploadTypeHD->isChecked() ? readPictureFile(path) : readPictureFileToSend(path);
}

void uploader::takePicture(const QImage& picture) {
    if (picture.isNull()) {
        uploadResults->setText(kUploadFailed);
        return;
    }
    uploadImage->setPicture(picture);
    SKEVprocessFile();
}

void uploader::SKEVprocessFile() {
    const QImage picture = uploadImage->picture();
    const QSize size = uploadSize(picture.size(), uploadTypeHD->isChecked());
    if (size == picture.size()) {
        SKEVuploadFile(picture);
        return;
    }
    const QImage shrunk = pictureAtSize(picture, size);
    uploadImage->setPicture(shrunk);
    SKEVuploadFile(shrunk);
}

void uploader::SKEVuploadFile(const QImage& picture) {
    uploadResults->setText(QStringLiteral("Visit ") + dressCodeAddress() +
                           QStringLiteral(" for full details"));
    QPointer<uploader> self(this);
    const bool yes = MessageBox::ask(
        QStringLiteral("Does this photo match the SKEV dresscode? Click Yes to start the upload"));
    // The box waits in an event loop; the window may have been closed meanwhile.
    if (!self) return;
    if (!yes) {
        showLogo();
        uploadResults->setText(kDragHere);
        return;
    }
    const QByteArray jpeg = encodeThroughTempFile(picture, TempFolder::path());
    // No private folder for the JPEG, or no room: a photo part of no bytes would reach the service as an
    // upload of nothing.
    if (jpeg.isEmpty()) {
        uploadResults->setText(kNotPrepared);
        showLogo();
        return;
    }
    const QByteArray boundary = uploadBoundary(Endpoints::appId());
    const QByteArray body = uploadBody(boundary, m_client.session().key, jpeg);
    uploadResults->setText(QStringLiteral("Please wait... uploading your photo to SKEV"));
    uploadWorking->show();
    // The wait runs no event of the program: a click, a drop, a timer or a reply waits until the upload has
    // ended, as the upload is meant to hold the program. This window alone is drawn meanwhile, whole, so
    // what another window uncovered is there again and the busy sign is seen to move.
    const auto draw = [this] {
        uploadWorking->advance();
        repaint();
    };
    draw();
    const Http::Result result = Http::postBlocking(Endpoints::apiUrl(QStringLiteral("/v4/upload.php")), body,
                                                   uploadContentType(boundary), Endpoints::kApiUserAgent,
                                                   Http::uploadTimeout(), Http::uploadDeadline(), draw);
    uploadWorking->hide();
    const UploadOutcome outcome = uploadOutcome(Http::answeredWhole(result) ? result.body : QByteArray());
    uploadResults->setText(outcome.text);
    if (outcome.showLogo) showLogo();
}
