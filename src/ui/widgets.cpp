/*
 * Holds small helpers and widgets shared by the window parts. They cover help tags, bringing
 * windows to the front, a fixed white palette, a label that keeps its backdrop picture, a text
 * browser that loads nothing, a busy wheel driven by a timer, and an event filter that keeps a tab
 * page's canvas lined up with the window content.
 */
#include "ui/widgets.h"

#include <QEvent>
#include <QImage>
#include <QPainter>

void setHelpTag(QWidget* w, const QString& tag) {
    w->setToolTip(tag);
    w->setAccessibleDescription(tag);
}

void showInFront(QWidget* window) {
    window->show();
    window->raise();
    window->activateWindow();
}

void setWhiteBackground(QWidget* window) {
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    // Greyed text still reads at 4.5:1 on white.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x6e, 0x6e, 0x6e));
    window->setPalette(palette);
    window->setAutoFillBackground(true);
}

PictureCanvas::PictureCanvas(QWidget* parent)
    : QLabel(parent) {
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void PictureCanvas::setBackdrop(const QPixmap& pixmap) {
    m_backdrop = pixmap;
    // backdrop() returns this copy whatever the label is given to show later.
    setPixmap(pixmap);
}

void PictureCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
    // The base handling runs first, then the signal is emitted.
    QLabel::mouseDoubleClickEvent(event);
    emit doubleClicked();
}

MemberTextView::MemberTextView(QWidget* parent)
    : QTextBrowser(parent) {
    // Clicked links are not followed.
    setOpenLinks(false);
}

QVariant MemberTextView::loadResource(int type, const QUrl&) {
    // Every name, whatever its URL, gets the empty answer for its kind.
    return emptyResource(type);
}

QVariant MemberTextView::emptyResource(int type) {
    switch (type) {
    case QTextDocument::ImageResource: {
        // A null picture would be drawn as a broken-picture icon.
        QImage image(1, 1, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        return image;
    }
    case QTextDocument::StyleSheetResource:
    case QTextDocument::HtmlResource:
    case QTextDocument::MarkdownResource:
        return QString(QLatin1String(""));
    default:
        return QByteArray("");
    }
}

BusyIndicator::BusyIndicator(QWidget* parent)
    : QProgressBar(parent) {
    // A range of 0 to 0 puts the bar in its busy state, which is how assistive tools read it;
    // paintEvent draws the wheel instead of the bar.
    setRange(0, 0);
    setTextVisible(false);
    setAccessibleName(QStringLiteral("Working"));
    // 12 steps of 80 ms make one turn every 960 ms.
    m_spin.setInterval(80);
    connect(&m_spin, &QTimer::timeout, this, [this] {
        advance();
        update();
    });
}

void BusyIndicator::advance() {
    m_step = (m_step + 1) % 12;
}

void BusyIndicator::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(width(), height());
    // The wheel is centred in a square of the shorter side, at the left of a wider bar.
    p.translate(side / 2.0, height() / 2.0);
    const QColor base = palette().color(QPalette::WindowText);
    for (int i = 0; i < 12; ++i) {
        QColor c = base;
        // The spoke at m_step is faintest (0.15). Opacity then rises with each spoke to 1.0 at the
        // spoke just before it; with m_step 3, spoke 2 is opaque and spoke 4 is at about 0.23.
        c.setAlphaF(0.15 + 0.85 * ((12 + i - m_step) % 12) / 11.0);
        p.setPen(QPen(c, side / 10.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(0, side * 0.22), QPointF(0, side * 0.42));
        p.rotate(30);
    }
}

void BusyIndicator::showEvent(QShowEvent* event) {
    QProgressBar::showEvent(event);
    // The timer runs only while the wheel is shown.
    m_spin.start();
}

void BusyIndicator::hideEvent(QHideEvent* event) {
    QProgressBar::hideEvent(event);
    m_spin.stop();
}

CanvasAligner::CanvasAligner(QWidget* page, QWidget* canvas, QWidget* content)
    : QObject(page)
    , m_page(page)
    , m_canvas(canvas)
    , m_content(content) {
    page->installEventFilter(this);
    // Both widgets are watched, because a move or resize of either one changes the offset.
    content->installEventFilter(this);
}

bool CanvasAligner::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move || event->type() == QEvent::Show)
        align();
    // Returning false lets every event reach its widget.
    return false;
}

void CanvasAligner::align() {
    // mapTo gives the page's origin in content coordinates, and the minus sign undoes it. For
    // example, a page at (4,30) in the content puts the canvas at (-4,-30), the size of the
    // content.
    m_canvas->setGeometry(QRect(-m_page->mapTo(m_content, QPoint(0, 0)), m_content->size()));
}
