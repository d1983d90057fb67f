#pragma once

#include <QKeyEvent>
#include <QObject>
#include <QWidget>

// The auxiliary windows close on Ctrl+W (either letter case) without consuming the key.
inline bool isCloseWindowKey(const QKeyEvent* event) {
    return event->key() == Qt::Key_W && (event->modifiers() & Qt::ControlModifier);
}

// Watches the window and every control in it, since a focused control (a popup's type-ahead search,
// say) would otherwise take the key before the window sees it. The key still goes on to the control.
class CloseWindowKey : public QObject {
public:
    explicit CloseWindowKey(QWidget* window)
        : QObject(window)
        , m_window(window) {
        window->installEventFilter(this);
        for (QWidget* child : window->findChildren<QWidget*>())
            child->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && isCloseWindowKey(static_cast<QKeyEvent*>(event)))
            m_window->close();
        return false;
    }

private:
    QWidget* m_window;
};
