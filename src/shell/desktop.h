#pragma once

#include "ui/part.h"

#include <QObject>
#include <QPointer>

class DesktopNotifier;
class QSystemTrayIcon;
struct Notice;

// The desktop around the main window: the tray icon with its menu, the desktop notification of new
// messages, the unread count on the icons and the launcher, hiding into the tray and coming back.
class DesktopPart : public QObject {
    Q_OBJECT
public:
    explicit DesktopPart(const PartContext& context);

    // Shows the window in front of the others, from wherever it was (hidden, minimised, behind).
    void bringToFront();
    // Hides the window into the tray when the desktop shows the tray icon; false leaves it as it was.
    bool hideToTray();
    // What waits until the window is on the screen: the tray icon, where the desktop has a tray.
    void setUpDesktop();
    // The tray icon with its menu (Show Orvelle, Check for new messages, Quit).
    void installTray();
    QSystemTrayIcon* trayIcon() const { return m_tray; }

    // The unread count on the window's and the program's icon, the launcher and the tray icon; with
    // nothing left unread the notice has nothing more to tell and goes.
    void showUnread(qint32 count);
    // Shows the notice of new messages, replacing the one shown before.
    void notify(const Notice& notice);

signals:
    // The tray menu's Check for new messages.
    void checkWanted();
    // The tray menu's Quit.
    void quitWanted();
    // The member clicked the notice: the inbox is to be shown.
    void inboxWanted();

private:
    DesktopNotifier* notifier();
    void updateTrayIcon();

    PartContext m_context;
    QSystemTrayIcon* m_tray = nullptr;
    // The count the tray icon shows; -1 before it shows one.
    qint32 m_trayCount = -1;
    qint32 m_unread = 0;
    QPointer<DesktopNotifier> m_notifier;
};
