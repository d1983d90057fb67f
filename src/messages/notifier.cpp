/*
 * Drives one desktop notification through the freedesktop notification interface on the session
 * bus, with at most one call in flight. show and close only record what is wanted, the latest
 * request winning, and then call next(). next() sends nothing while m_busy is set; whenAnswered
 * clears it when a call is answered and calls next() again, so a request made during a call goes
 * out afterwards. The first show asks GetCapabilities for markup support before sending Notify,
 * whose answer gives the id a replacement or a close needs. The service's signals clear that id on
 * close and emit activated() for a click.
 */
#include "messages/notifier.h"

#include "ui/resources.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QUrl>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

QDBusMessage call(const QString& method) {
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

// The installed icon as a file, so it shows whether or not the icon theme has taken it in yet; else the
// theme's name for it.
QString iconOf() {
    const QString file = Resources::installedIconFile();
    return file.isEmpty() ? QStringLiteral("orvelle") : QUrl::fromLocalFile(file).toString();
}

} // namespace

DesktopNotifier::DesktopNotifier(QObject* parent)
    : QObject(parent)
    , m_bus(QDBusConnection::sessionBus()) {
    // Without a session bus no signals are connected, and next() never sends anything.
    if (!m_bus.isConnected()) return;
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                  SLOT(serviceActionInvoked(uint, QString)));
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                  SLOT(serviceNotificationClosed(uint, uint)));
}

void DesktopNotifier::show(const Notice& notice) {
    m_want = Want::Show;
    m_wanted = notice;
    // m_shows counts requests, so capabilitiesAnswered can tell whether another show came after
    // its question.
    ++m_shows;
    next();
}

void DesktopNotifier::close() {
    m_want = Want::Close;
    next();
}

void DesktopNotifier::next() {
    if (m_busy || !m_bus.isConnected()) return;
    switch (m_want) {
    case Want::Nothing:
        return;
    case Want::Close:
        m_want = Want::Nothing;
        // A close that arrives while Notify is in flight waits in m_want; once the answer sets
        // m_id, next() runs again and closes that notice.
        if (m_id == 0) return;
        {
            QDBusMessage close = call(QStringLiteral("CloseNotification"));
            close << m_id;
            // The id is cleared before the answer comes, so a later Notify starts a new notice
            // instead of replacing the closed one.
            m_id = 0;
            whenAnswered(m_bus.asyncCall(close), nullptr);
        }
        return;
    case Want::Show:
        if (!m_markup) {
            // m_want stays Show, so when the capabilities are answered, next() runs again and
            // sends Notify unless capabilitiesAnswered drops the request.
            m_showsAsked = m_shows;
            whenAnswered(m_bus.asyncCall(call(QStringLiteral("GetCapabilities"))),
                         &DesktopNotifier::capabilitiesAnswered);
            return;
        }
        m_want = Want::Nothing;
        {
            QDBusMessage notify = call(QStringLiteral("Notify"));
            const QVariantMap hints{{QStringLiteral("desktop-entry"), QGuiApplication::desktopFileName()},
                                    {QStringLiteral("category"), QStringLiteral("im.received")},
                                    {QStringLiteral("urgency"), QVariant::fromValue(uchar(1))}};
            // Arguments in Notify's order: app name, id to replace (0 for a new notice), icon,
            // summary, body, action key and label pairs, hints, and a timeout of -1 for the
            // server's default.
            notify << QGuiApplication::applicationDisplayName() << m_id << iconOf() << m_wanted.summary
                   << noticeBody(m_wanted.body, *m_markup)
                   << QStringList{QStringLiteral("default"), QStringLiteral("Show inbox")} << hints
                   << qint32(-1);
            whenAnswered(m_bus.asyncCall(notify), &DesktopNotifier::notifyAnswered);
        }
        return;
    }
}

void DesktopNotifier::whenAnswered(const QDBusPendingCall& pending,
                                   void (DesktopNotifier::*done)(QDBusPendingCallWatcher*)) {
    m_busy = true;
    // The watcher is parented to this and is released with deleteLater once it finishes.
    auto* watcher = new QDBusPendingCallWatcher(pending, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, done](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        m_busy = false;
        // done is null for CloseNotification, whose answer is never read.
        if (done) (this->*done)(w);
        next();
    });
}

void DesktopNotifier::capabilitiesAnswered(QDBusPendingCallWatcher* call) {
    const QDBusPendingReply<QStringList> reply = *call;
    if (reply.isError()) {
        // No service now; it may come later, so ask again for the next notice. This one is dropped.
        if (m_want == Want::Show && m_shows == m_showsAsked) m_want = Want::Nothing;
        return;
    }
    m_markup = reply.value().contains(QStringLiteral("body-markup"));
}

void DesktopNotifier::notifyAnswered(QDBusPendingCallWatcher* call) {
    const QDBusPendingReply<uint> reply = *call;
    // A failed Notify leaves the id at 0, so the next show sends a fresh notice rather than a
    // replacement.
    m_id = reply.isError() ? 0 : reply.value();
    if (m_id != 0) m_lastShown = m_id;
}

void DesktopNotifier::serviceActionInvoked(uint id, const QString& action) {
    // m_lastShown still matches after NotificationClosed has cleared m_id, so a click that comes
    // after the close still counts.
    if (id != 0 && (id == m_id || id == m_lastShown) && action == QLatin1String("default")) emit activated();
}

void DesktopNotifier::serviceNotificationClosed(uint id, uint) {
    // The reason is ignored; a close for any other id leaves m_id as it is.
    if (id == m_id) m_id = 0;
}
