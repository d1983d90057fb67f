#include "shell/desktop.h"

#include "messages/badge.h"
#include "messages/notice.h"
#include "messages/notifier.h"
#include "messages/rows.h"
#include "service/requestclient.h"
#include "ui/resources.h"
#include "ui/widgets.h"

#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QMenu>
#include <QSystemTrayIcon>

namespace {

// Docks and task bars on Linux show a count published this way (the Unity launcher API, also read by
// KDE Plasma, Dash to Dock and others). Without a session bus there is nobody to tell.
void publishLauncherCount(qint32 count) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    QString desktopId = QGuiApplication::desktopFileName();
    if (desktopId.isEmpty()) desktopId = QStringLiteral("orvelle");
    QDBusMessage update = QDBusMessage::createSignal(
        QStringLiteral("/com/canonical/unity/launcherentry/orvelle"),
        QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
    update << QStringLiteral("application://") + desktopId + QStringLiteral(".desktop")
           << QVariantMap{{QStringLiteral("count"), qint64(count)},
                          {QStringLiteral("count-visible"), count > 0}};
    bus.send(update);
}

} // namespace

DesktopPart::DesktopPart(const PartContext& context)
    : QObject(context.window)
    , m_context(context) {}

void DesktopPart::bringToFront() {
    QWidget* window = m_context.window;
    // From the task bar's minimised state too.
    if (window->isMinimized()) window->showNormal();
    showInFront(window);
}

bool DesktopPart::hideToTray() {
    // Without a tray to come back from, a hidden window could only be found again by a second start.
    if (!m_tray || !m_tray->isVisible() || !QSystemTrayIcon::isSystemTrayAvailable()) return false;
    m_context.window->hide();
    return true;
}

void DesktopPart::setUpDesktop() {
    // Asking for the tray talks to the display server and the session bus: it waits for the first paint.
    if (QSystemTrayIcon::isSystemTrayAvailable()) installTray();
}

void DesktopPart::installTray() {
    if (m_tray) return;
    m_tray = new QSystemTrayIcon(m_context.window);
    m_tray->setObjectName(QStringLiteral("tray"));
    auto* menu = new QMenu(m_context.window);
    menu->setObjectName(QStringLiteral("trayMenu"));
    QAction* showItem = menu->addAction(QStringLiteral("Show Orvelle"));
    showItem->setObjectName(QStringLiteral("trayShow"));
    QAction* checkItem = menu->addAction(QStringLiteral("Check for new messages"));
    checkItem->setObjectName(QStringLiteral("trayCheck"));
    menu->addSeparator();
    QAction* quitItem = menu->addAction(QStringLiteral("Quit"));
    quitItem->setObjectName(QStringLiteral("trayQuit"));
    connect(showItem, &QAction::triggered, this, &DesktopPart::bringToFront);
    connect(checkItem, &QAction::triggered, this, &DesktopPart::checkWanted);
    connect(quitItem, &QAction::triggered, this, &DesktopPart::quitWanted);
    // Polling belongs to a signed-in member, as the timer does.
    connect(menu, &QMenu::aboutToShow, checkItem,
            [this, checkItem] { checkItem->setEnabled(m_context.client.session().signedIn); });
    m_tray->setContextMenu(menu);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) bringToFront();
    });
    // The window may be hidden in the tray while an auxiliary window closes; that must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    updateTrayIcon();
    m_tray->show();
}

void DesktopPart::showUnread(qint32 count) {
    m_unread = count;
    // Always drawn on the program's own picture, so no earlier badge shows through.
    const QPixmap own = Resources::picture(QStringLiteral("orvelle.png"));
    if (!own.isNull()) {
        const QIcon icon(QPixmap::fromImage(badgedIcon(own.toImage(), count)));
        QApplication::setWindowIcon(icon);
        m_context.window->setWindowIcon(icon);
    }
    publishLauncherCount(count);
    updateTrayIcon();
    if (count <= 0 && m_notifier) m_notifier->close();
}

void DesktopPart::notify(const Notice& notice) {
    notifier()->show(notice);
}

void DesktopPart::updateTrayIcon() {
    if (!m_tray || m_trayCount == m_unread) return;
    m_trayCount = m_unread;
    const QPixmap own = Resources::picture(QStringLiteral("orvelle.png"), 2.0);
    QIcon icon;
    // Drawn at each size a tray asks for, and on a screen of a higher ratio at its pixels, so the number
    // stays sharp.
    if (!own.isNull()) {
        const QImage image = own.toImage();
        const qreal ratio = qApp->devicePixelRatio();
        for (int size : {16, 22, 24, 32, 48, 64}) {
            icon.addPixmap(QPixmap::fromImage(trayBadgedIcon(image, m_unread, size)));
            if (ratio > 1.0) {
                QImage sharp = trayBadgedIcon(image, m_unread, qRound(size * ratio));
                sharp.setDevicePixelRatio(ratio);
                icon.addPixmap(QPixmap::fromImage(sharp));
            }
        }
    }
    m_tray->setIcon(icon);
    m_tray->setToolTip(QStringLiteral("Orvelle\n") + counterLine(m_unread));
}

DesktopNotifier* DesktopPart::notifier() {
    if (!m_notifier) {
        m_notifier = new DesktopNotifier(this);
        connect(m_notifier, &DesktopNotifier::activated, this, [this] {
            bringToFront();
            emit inboxWanted();
        });
    }
    return m_notifier;
}
