#pragma once

#include <QImage>
#include <QWidget>

class QLabel;
class QMimeData;
class QRadioButton;
class ImageWell;
class Orvelle;

// Takes one dropped picture at a time, shrinks it when asked, and uploads it to the member's photos
// once the member confirms that it meets the dress code.
class uploader : public QWidget {
    Q_OBJECT
public:
    explicit uploader(Orvelle* main);

    QLabel* uploadResults = nullptr;
    QLabel* Label1 = nullptr;
    QRadioButton* uploadTypeSmall = nullptr;
    QRadioButton* uploadTypeHD = nullptr;
    ImageWell* uploadImage = nullptr;

    // Runs once for each new window, before anything can be dropped: the dress-code message.
    void Open();
    void uploadImage_Open();
    void uploadImage_DropObject(const QMimeData* item, Qt::DropAction action);
    void SKEVprocessFile();
    void SKEVuploadFile(const QImage& picture);

private:
    void showLogo();

    Orvelle* m_main;
};
