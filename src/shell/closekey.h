#pragma once

#include <QKeyEvent>

// The auxiliary windows close on Ctrl+W (either letter case) without consuming the key.
inline bool isCloseWindowKey(const QKeyEvent* event)
{
    return event->key() == Qt::Key_W && (event->modifiers() & Qt::ControlModifier);
}
