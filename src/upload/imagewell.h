#pragma once

#include <QFrame>
#include <QImage>
#include <QPixmap>
#include <QStringList>

class QMimeData;

// A well that shows one picture, centred and shrunk to fit when larger, and takes dropped pictures and
// dropped files of the file types registered with it.
class ImageWell : public QFrame {
    Q_OBJECT
public:
    explicit ImageWell(QWidget* parent = nullptr);

    void setPicture(const QImage& picture);
    QImage picture() const { return m_picture; }

    void acceptPictureDrop() { m_acceptPictures = true; }
    // A type name of FileTypes1; a name that is none of them adds nothing.
    void acceptFileDrop(const QString& typeName);

    // The first dropped local file of an accepted type, or empty text.
    QString firstAcceptedFile(const QMimeData* item) const;

signals:
    // Emitted once the drop itself is over, with what it carried, so that whatever the drop starts (a
    // message box, an upload) does not keep the dragging program waiting.
    void dropped(const QMimeData* item, Qt::DropAction action);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool accepts(const QMimeData* item) const;

    QImage m_picture;
    QPixmap m_shown; // the picture as drawn, made on first paint
    bool m_acceptPictures = false;
    QStringList m_acceptedTypes;
};
