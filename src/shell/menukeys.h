#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>

class QAction;
class QKeyEvent;
class QWidget;

// The menu bar belongs to the whole program, as on the desktop the program comes from: its keys act from
// every window. Each window of the program other than a modal box carries the menu's keyed commands as
// its own window shortcuts (so they work while the main window is hidden in the tray too), and the menu's
// keys come before a control's own use of them (Ctrl+U or Ctrl+K in a text field). The Edit commands stay
// with the focused control, which serves them the same way.
class MenuKeys : public QObject {
public:
    MenuKeys(QWidget* mainWindow, QList<QAction*> keyed, QList<QAction*> editCommands);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool carriesKeys(const QWidget* window) const;
    bool isMenuFirstKey(const QKeyEvent* event) const;

    QWidget* m_main;
    QList<QAction*> m_keyed;
    QList<QKeySequence> m_menuFirst;
};

// Shows a help tag with its line breaks: a carriage return (as the service's texts end a line) starts a
// new line, where Qt would draw a space. The tag itself stays as it was set, and is shown as plain text.
class HelpTagLines : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
