// Picture files handed to the program from outside: a file manager's "Open with Orvelle" starts the
// program with them, or a later start hands them to the running one. They take the way of a drop.
#include "upload/uploadpart.h"

#include "service/requestclient.h"
#include "ui/messagebox.h"
#include "ui/widgets.h"
#include "upload/uploader.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <utility>

namespace {

// "a.jpg", or "a.jpg and 2 other files".
QString namesOf(const QStringList& paths) {
    const QString first = QFileInfo(paths.first()).fileName();
    const qsizetype others = paths.size() - 1;
    if (others == 0) return first;
    return first + QStringLiteral(" and %1 other %2")
                       .arg(others)
                       .arg(others == 1 ? QStringLiteral("file") : QStringLiteral("files"));
}

} // namespace

UploadPart::UploadPart(const PartContext& context)
    : QObject(context.window)
    , m_context(context) {}

bool UploadPart::signedIn() const {
    return m_context.client.session().signedIn;
}

void UploadPart::showUploader() {
    showAuxiliary(m_uploaderWindow, [this] { return new uploader(m_context.window, m_context.client); });
}

void UploadPart::openPictureFiles(const QStringList& paths) {
    if (paths.isEmpty()) return;
    m_picturesWaiting = paths;
    offerWaitingPictures();
}

void UploadPart::offerWaitingPictures() {
    if (m_picturesWaiting.isEmpty()) return;
    // The upload sends the sign-in key, so without one the pictures wait for the next sign-in.
    if (!signedIn()) {
        // A long file name is shortened in the middle, where the line would otherwise clip its end.
        QLabel* status = m_context.statusLine;
        status->setText(status->fontMetrics().elidedText(QStringLiteral("Sign in to upload ") +
                                                             namesOf(m_picturesWaiting),
                                                         Qt::ElideMiddle, status->width()));
        return;
    }
    // A box waiting for the member (the dress code, the question about another photo) is answered first:
    // a new picture would otherwise land in the well under a question about another one.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        const auto type = static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::UniqueConnection);
        connect(modal, &QObject::destroyed, this, &UploadPart::offerWaitingPictures, type);
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            connect(dialog, &QDialog::finished, this, &UploadPart::offerWaitingPictures, type);
        return;
    }
    const QStringList paths = std::exchange(m_picturesWaiting, {});
    showUploader();
    // The dress-code box of a new window waits in an event loop; the window may have been closed meanwhile.
    if (m_uploaderWindow && m_uploaderWindow->isVisible()) m_uploaderWindow->openFiles(paths);
}

void UploadPart::signInEnded() {
    if (m_picturesWaiting.isEmpty()) return;
    // The outcome is final once the sign-in and whatever called it have returned: it is read from the event
    // loop after that.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_picturesWaiting.isEmpty()) return;
            if (signedIn()) {
                offerWaitingPictures();
                return;
            }
            const QStringList dropped = std::exchange(m_picturesWaiting, {});
            MessageBox::show(
                QStringLiteral("Signing in failed, so ") + namesOf(dropped) +
                QStringLiteral(" will not be uploaded. Open it with Orvelle again once you are signed in."));
        },
        Qt::QueuedConnection);
}
