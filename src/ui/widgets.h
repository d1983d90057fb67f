#pragma once

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTextBrowser>
#include <QTimer>

// Names a control and puts it at its place in the designed layout, in its parent's coordinates.
template <class W> W* place(W* w, const char* name, int x, int y, int width, int height) {
    w->setObjectName(QLatin1String(name));
    w->setGeometry(x, y, width, height);
    return w;
}

// A help tag is shown on hover and read out by screen readers.
void setHelpTag(QWidget* w, const QString& tag);

// Shows a window in front of the others and gives it the keyboard.
void showInFront(QWidget* window);

// Shows the window held in slot in front, making it with make() first when it is not open. A newly made
// window with an open event (Open) runs it once it is on the screen, so that what it waits for is seen.
template <class W, class Make> void showAuxiliary(QPointer<W>& slot, Make make) {
    const bool made = !slot;
    if (made) slot = make();
    showInFront(slot);
    if constexpr (requires(W & w) { w.Open(); }) {
        if (made) slot->Open();
    }
}

// A window with a white background whatever the theme. Its own text gets fixed dark colours to match,
// so a dark theme's light text never lands on the white; fields and buttons keep the theme's colours.
void setWhiteBackground(QWidget* window);

// A picture canvas: a backdrop picture drawn at its top-left corner, unscaled, over which a picture
// may be drawn. Built on QLabel so screen readers get the standard label information.
class PictureCanvas : public QLabel {
    Q_OBJECT
public:
    explicit PictureCanvas(QWidget* parent = nullptr);
    void setBackdrop(const QPixmap& pixmap);
    QPixmap backdrop() const { return m_backdrop; }
signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QPixmap m_backdrop;
};

// A text browser for what members write. It fetches nothing itself: every resource the text names (a
// picture, a style sheet, an import in one) is answered with an empty one of its kind, for a null answer
// would make Qt read a local file of that name itself. Subclasses answer the pictures they may show.
class MemberTextView : public QTextBrowser {
    Q_OBJECT
public:
    explicit MemberTextView(QWidget* parent = nullptr);
    QVariant loadResource(int type, const QUrl& name) override;

protected:
    static QVariant emptyResource(int type);
};

// A spinning wheel. A busy progress bar underneath, so assistive tools read it as one.
class BusyIndicator : public QProgressBar {
    Q_OBJECT
public:
    explicit BusyIndicator(QWidget* parent = nullptr);

    // Turns the spin one step, for a wait that runs no timers; drawn at the next paint.
    void advance();
    // The step of the spin drawn now (0 to 11).
    int frame() const { return m_step; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer m_spin;
    int m_step = 0;
};

// Keeps a tab page's canvas aligned with the window content, so controls on tabs are placed in window
// coordinates whatever the style makes of the tab bar. The canvas covers the whole content.
class CanvasAligner : public QObject {
public:
    CanvasAligner(QWidget* page, QWidget* canvas, QWidget* content);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void align();

private:
    QWidget* m_page;
    QWidget* m_canvas;
    QWidget* m_content;
};
