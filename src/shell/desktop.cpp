// The desktop around the main window: the tray icon with its menu, hiding into the tray and coming back.
#include "shell/orvelle.h"
#include "shell/resources.h"
#include "shell/widgets.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>

void Orvelle::bringToFront() {
    // From the task bar's minimised state too.
    if (isMinimized()) showNormal();
    showInFront(this);
}

bool Orvelle::hideToTray() {
    // Without a tray to come back from, a hidden window could only be found again by a second start.
    if (!m_tray || !m_tray->isVisible() || !QSystemTrayIcon::isSystemTrayAvailable()) return false;
    hide();
    return true;
}

void Orvelle::setUpDesktop() {
    // Asking for the tray talks to the display server and the session bus: it waits for the first paint.
    if (QSystemTrayIcon::isSystemTrayAvailable()) installTray();
}

void Orvelle::installTray() {
    if (m_tray) return;
    m_tray = new QSystemTrayIcon(this);
    m_tray->setObjectName(QStringLiteral("tray"));
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("trayMenu"));
    QAction* showItem = menu->addAction(QStringLiteral("Show Orvelle"));
    showItem->setObjectName(QStringLiteral("trayShow"));
    QAction* checkItem = menu->addAction(QStringLiteral("Check for new messages"));
    checkItem->setObjectName(QStringLiteral("trayCheck"));
    menu->addSeparator();
    QAction* quitItem = menu->addAction(QStringLiteral("Quit"));
    quitItem->setObjectName(QStringLiteral("trayQuit"));
    connect(showItem, &QAction::triggered, this, &Orvelle::bringToFront);
    connect(checkItem, &QAction::triggered, this, &Orvelle::SKEVmsgCheck);
    connect(quitItem, &QAction::triggered, this, [this] { _FileQuit_Action(); });
    // Polling belongs to a signed-in member, as the timer does.
    connect(menu, &QMenu::aboutToShow, checkItem,
            [this, checkItem] { checkItem->setEnabled(m_SKEVconnected); });
    m_tray->setContextMenu(menu);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) bringToFront();
    });
    // The window may be hidden in the tray while an auxiliary window closes; that must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    updateTrayIcon();
    m_tray->show();
}
