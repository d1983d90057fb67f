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
// keys come before a control's own use of them. A text field being typed into is the exception: keys
// that text fields here use for editing (Ctrl+K deletes to the end of the line, Ctrl+U the line) stay
// with it, and a destructive command never runs from a key typed there. The Edit commands stay with the
// focused control, which serves them the same way.
class MenuKeys : public QObject {
public:
    MenuKeys(QWidget* mainWindow, QList<QAction*> keyed, QList<QAction*> editCommands,
             QList<QAction*> destructive);
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The menu keys that text fields on this platform use for editing: the bindings of QKeySequence's
    // editing keys here, and the line-editing keys of every Linux text field.
    static QList<QKeySequence> editingKeys(const QList<QKeySequence>& menuKeys);
    // A control that takes typed text: a line or text field, a spin box, not one that is read only.
    static bool isTextField(const QWidget* widget);

private:
    bool carriesKeys(const QWidget* window) const;

    QWidget* m_main;
    QList<QAction*> m_keyed;
    QList<QKeySequence> m_menuFirst;
    QList<QKeySequence> m_fieldKeys; // kept by a text field with the focus
};

// Shows a help tag with its line breaks: a carriage return (as the service's texts end a line) starts a
// new line, where Qt would draw a space. The tag itself stays as it was set, and is shown as plain text.
class HelpTagLines : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
