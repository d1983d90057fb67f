/*
 * A framed widget that shows one picture, centred and fitted to its contents, and accepts drags.
 * Drag enter, move and drop all ask accepts(), which allows an image when picture drops are on, or
 * else a local file whose name matches a registered type. The drop keeps a copy of the accepted
 * part and emits it through dropped only after the drop has returned.
 */
#include "upload/imagewell.h"

#include "upload/filetypes.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QUrl>
#include <memory>

ImageWell::ImageWell(QWidget* parent)
    : QFrame(parent) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setAcceptDrops(true);
}

void ImageWell::setPicture(const QImage& picture) {
    m_picture = picture;
    // Clearing the cached pixmap makes the next paint fit the new picture afresh.
    m_shown = QPixmap();
    update();
}

void ImageWell::acceptFileDrop(const QString& typeName) {
    const FileTypeSet& types = FileTypes1();
    // Any other name is ignored; adding a name twice does no harm, since only contains() reads the
    // list.
    if (typeName == types.pJpeg.name || typeName == types.pPng.name) m_acceptedTypes.append(typeName);
}

QString ImageWell::firstAcceptedFile(const QMimeData* item) const {
    const FileTypeSet& types = FileTypes1();
    // URLs are tried in order, non-local ones skipped, and for each the JPEG type is tried before
    // PNG; the first match wins.
    for (const QUrl& url : item->urls()) {
        if (!url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        for (const FileType* type : {&types.pJpeg, &types.pPng})
            if (m_acceptedTypes.contains(type->name) && isOfType(path, *type)) return path;
    }
    return QString();
}

bool ImageWell::accepts(const QMimeData* item) const {
    // A null item is refused; an image alone is enough only when picture drops are on.
    return item && ((m_acceptPictures && item->hasImage()) || !firstAcceptedFile(item).isEmpty());
}

void ImageWell::dragEnterEvent(QDragEnterEvent* event) {
    if (accepts(event->mimeData())) event->acceptProposedAction();
}

void ImageWell::dragMoveEvent(QDragMoveEvent* event) {
    if (accepts(event->mimeData())) event->acceptProposedAction();
}

void ImageWell::dropEvent(QDropEvent* event) {
    const QMimeData* source = event->mimeData();
    if (!accepts(source)) return;
    event->acceptProposedAction();
    // The dragged data belongs to the drag and goes with it; the part the well takes is kept.
    auto item = std::make_shared<QMimeData>();
    // The image goes first when both are carried, in the same order accepts() uses.
    if (m_acceptPictures && source->hasImage())
        item->setImageData(source->imageData());
    else
        item->setUrls({QUrl::fromLocalFile(firstAcceptedFile(source))});
    const Qt::DropAction action = event->dropAction();
    // Queued, so the signal fires after dropEvent returns; the captured shared pointer keeps the
    // copy alive until the slot returns and frees it afterwards.
    QMetaObject::invokeMethod(
        this, [this, item, action] { emit dropped(item.get(), action); }, Qt::QueuedConnection);
}

void ImageWell::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    if (m_picture.isNull()) return;
    const QRect area = contentsRect();
    if (m_shown.isNull()) {
        // Sizes compared in the window's units, the picture fitted in the screen's pixels.
        const QSizeF size = m_picture.deviceIndependentSize();
        QImage fitted = m_picture;
        // Example: a 1200×900 picture in a 600×600 area at ratio 2 is scaled to fit 1200×1200
        // pixels, which gives 1200×900, and shows as 600×450.
        if (size.width() > area.width() || size.height() > area.height()) {
            const qreal ratio = devicePixelRatioF();
            fitted = m_picture.scaled(QSizeF(area.size() * ratio).toSize(), Qt::KeepAspectRatio,
                                      Qt::SmoothTransformation);
            fitted.setDevicePixelRatio(ratio);
        }
        m_shown = QPixmap::fromImage(fitted);
    }
    QRect target(QPoint(0, 0), m_shown.deviceIndependentSize().toSize());
    // The 600×450 pixmap in a 600×600 area leaves 75 above and 75 below.
    target.moveCenter(area.center());
    QPainter(this).drawPixmap(target.topLeft(), m_shown);
}
