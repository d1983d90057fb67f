// The new-message check every 30 seconds: the unread count, its counter line, icon badge and tray icon, the
// alert sound, the desktop notification of new messages and the merge of unread messages into an open inbox.
#include "messages/badge.h"
#include "messages/notice.h"
#include "messages/notifier.h"
#include "messages/rows.h"
#include "service/reply.h"
#include "service/views.h"
#include "shell/messagebox.h"
#include "shell/orvelle.h"
#include "shell/resources.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QLabel>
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

void Orvelle::msgCheck_Action() {
    SKEVmsgCheck();
}

void Orvelle::SKEVmsgCheck() {
    Fields fields{{QStringLiteral("ACTION"), QStringLiteral("newmsgs")}};
    const Answer answer = request(fields, QStringLiteral("Key error in SKEVmsgCheck"));
    if (!answer) return;
    const std::optional<QJsonArray> msglist = readArray(*answer, QStringLiteral("msglist"));
    if (!msglist) {
        MessageBox::show(QStringLiteral("Key error in SKEVmsgCheck"));
        return;
    }
    const qint32 count = qint32(std::min<qsizetype>(msglist->size(), std::numeric_limits<qint32>::max()));
    // Announced are the messages neither listed nor reported by an earlier poll, read before the merge
    // lists them.
    const std::optional<Notice> notice = newMessageNotice(
        *msglist, [this](const QString& id) { return m_mBox->isListed(id) || m_polledIds.contains(id); });
    m_polledIds.clear();
    for (const QJsonValue& entry : *msglist)
        if (const auto id = readText(entry.toObject(), QStringLiteral("msgid"))) m_polledIds.insert(*id);
    if (m_unreadMsgs < count)
        if (const QString sound = alertSoundFile(alertSoundOf(m_audioAlert)); !sound.isEmpty())
            Resources::playSound(sound);
    m_unreadMsgs = count;
    updateCounters();
    if (notice) notifier()->show(*notice);
    if (m_msgView->currentIndex() == InboxView) mergeNewMessages(*msglist);
}

void Orvelle::updateCounters() {
    m_newMsgInfo->setText(counterLine(m_unreadMsgs));
    // Always drawn on the program's own picture, so no earlier badge shows through.
    const QPixmap own = Resources::picture(QStringLiteral("orvelle.png"));
    if (!own.isNull()) {
        const QIcon icon(QPixmap::fromImage(badgedIcon(own.toImage(), m_unreadMsgs)));
        QApplication::setWindowIcon(icon);
        setWindowIcon(icon);
    }
    publishLauncherCount(m_unreadMsgs);
    updateTrayIcon();
    // Nothing left unread: the notice has nothing more to tell.
    if (m_unreadMsgs <= 0 && m_notifier) m_notifier->close();
}

void Orvelle::updateTrayIcon() {
    if (!m_tray || m_trayCount == m_unreadMsgs) return;
    m_trayCount = m_unreadMsgs;
    const QPixmap own = Resources::picture(QStringLiteral("orvelle.png"), 2.0);
    QIcon icon;
    // Drawn at each size a tray asks for, and on a screen of a higher ratio at its pixels, so the number
    // stays sharp.
    if (!own.isNull()) {
        const QImage image = own.toImage();
        const qreal ratio = qApp->devicePixelRatio();
        for (int size : {16, 22, 24, 32, 48, 64}) {
            icon.addPixmap(QPixmap::fromImage(trayBadgedIcon(image, m_unreadMsgs, size)));
            if (ratio > 1.0) {
                QImage sharp = trayBadgedIcon(image, m_unreadMsgs, qRound(size * ratio));
                sharp.setDevicePixelRatio(ratio);
                icon.addPixmap(QPixmap::fromImage(sharp));
            }
        }
    }
    m_tray->setIcon(icon);
    m_tray->setToolTip(QStringLiteral("Orvelle\n") + counterLine(m_unreadMsgs));
}

DesktopNotifier* Orvelle::notifier() {
    if (!m_notifier) {
        m_notifier = new DesktopNotifier(this);
        connect(m_notifier, &DesktopNotifier::activated, this, [this] {
            bringToFront();
            _gotoInbox_Action();
        });
    }
    return m_notifier;
}
