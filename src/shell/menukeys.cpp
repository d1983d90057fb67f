#include "shell/menukeys.h"

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

MenuKeys::MenuKeys(QWidget* mainWindow, QList<QAction*> keyed, QList<QAction*> editCommands)
    : QObject(mainWindow)
    , m_main(mainWindow)
    , m_keyed(std::move(keyed)) {
    for (QAction* action : m_keyed) {
        if (!editCommands.contains(action)) m_menuFirst.append(action->shortcut());
    }
    qApp->installEventFilter(this);
}

bool MenuKeys::carriesKeys(const QWidget* window) const {
    return window == m_main || (!m_keyed.isEmpty() && window->actions().contains(m_keyed.first()));
}

bool MenuKeys::isMenuFirstKey(const QKeyEvent* event) const {
    const QKeySequence pressed(
        QKeyCombination(event->modifiers() & ~Qt::KeypadModifier, Qt::Key(event->key())));
    return m_menuFirst.contains(pressed);
}

bool MenuKeys::eventFilter(QObject* watched, QEvent* event) {
    if (!watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (event->type() == QEvent::Show && widget->isWindow() && widget != m_main) {
        const Qt::WindowType type = widget->windowType();
        if ((type == Qt::Window || type == Qt::Dialog) && !widget->isModal()) widget->addActions(m_keyed);
    } else if (event->type() == QEvent::ShortcutOverride) {
        // Not accepted, so no control claims the key; it goes on to the shortcut.
        if (isMenuFirstKey(static_cast<QKeyEvent*>(event)) && carriesKeys(widget->window())) return true;
    }
    return false;
}

bool HelpTagLines::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ToolTip || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    QString tag = widget->toolTip();
    if (!tag.contains(u'\r')) return false;
    tag.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    tag.replace(u'\r', u'\n');
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(),
                       Qt::convertFromPlainText(tag, Qt::WhiteSpaceNormal), widget, QRect(),
                       widget->toolTipDuration());
    return true;
}
