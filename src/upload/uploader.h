#pragma once

#include <QImage>
#include <QStringList>
#include <QWidget>

class QLabel;
class QMimeData;
class QRadioButton;
class BusyIndicator;
class ImageWell;
class RequestClient;

// Takes one dropped picture at a time, shrinks it when asked, and uploads it to the member's photos
// once the member confirms that it meets the dress code.
class uploader : public QWidget {
    Q_OBJECT
public:
    // Owned by owner; the upload goes out with the sign-in key of the client's session.
    uploader(QWidget* owner, RequestClient& client);

    QLabel* uploadResults = nullptr;
    QLabel* Label1 = nullptr;
    QRadioButton* uploadTypeSmall = nullptr;
    QRadioButton* uploadTypeHD = nullptr;
    ImageWell* uploadImage = nullptr;
    // Moves while an upload is under way.
    BusyIndicator* uploadWorking = nullptr;

    // Runs once for each new window, before anything can be dropped: the dress-code message.
    void Open();
    void uploadImage_Open();
    void uploadImage_DropObject(const QMimeData* item, Qt::DropAction action);
    void SKEVprocessFile();
    void SKEVuploadFile(const QImage& picture);

    // Files handed to the program: the first that decodes as a picture goes the way of a dropped one.
    void openFiles(const QStringList& paths);

private:
    void showLogo();
    // A dropped file's picture; a null picture when it is not one, cannot be read, or is not a regular file.
    QImage decodeFile(const QString& path) const;
    // A dropped or handed-over picture into the well and on to the size rule, or the failure text when it
    // did not decode.
    void takePicture(const QImage& picture);

    RequestClient& m_client;
};
