#pragma once

#include "ui/part.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

class uploader;

// The photo upload: its window, and the picture files handed to the program from outside (a file
// manager's "Open with Orvelle", or a later start), which take the way of a drop.
class UploadPart : public QObject {
    Q_OBJECT
public:
    explicit UploadPart(const PartContext& context);

    // The upload window, at most once, brought in front.
    void showUploader();
    const QPointer<uploader>& uploaderWindow() const { return m_uploaderWindow; }

    // Signed in, the upload window takes them as it takes a drop; otherwise they wait for a sign-in. A
    // later hand-over replaces one that still waits.
    void openPictureFiles(const QStringList& paths);
    // Called as every sign-in ends, whatever its outcome: waiting pictures go to the upload window once the
    // member is signed in, or are given up with a message when the sign-in failed.
    void signInEnded();

private:
    void offerWaitingPictures();
    bool signedIn() const;

    PartContext m_context;
    QPointer<uploader> m_uploaderWindow;
    // Picture files handed to the program that wait for a sign-in or for an open message box to close.
    QStringList m_picturesWaiting;
};
