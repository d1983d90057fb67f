/*
 * Plays the desktop notification service on its own bus connection. The constructor exports the
 * slots at the standard object path, and registerService() then takes the well-known name. Each
 * Notify or CloseNotification the program sends over the bus is added to `calls`, and notice ids
 * come from a counter kept in the object. click() and CloseNotification() answer with signals sent
 * on the same connection.
 */
#include "fakenotifications.h"

#include <QDBusMessage>
#include <QTextStream>

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
} // namespace

// Exporting the object does not take the service name, so the program finds no service until
// registerService() is called. The connection is named so that the destructor can close exactly
// this one.
FakeNotifications::FakeNotifications(const QString& busAddress)
    : m_bus(QDBusConnection::connectToBus(busAddress, QStringLiteral("fake-notifications"))) {
    m_bus.registerObject(kPath, this, QDBusConnection::ExportAllSlots);
}

// Releases the name, then the object, then the named connection: the reverse of the order in which
// they were taken.
FakeNotifications::~FakeNotifications() {
    unregisterService();
    m_bus.unregisterObject(kPath);
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-notifications"));
}

bool FakeNotifications::registerService() {
    return m_bus.isConnected() && m_bus.registerService(kService);
}

void FakeNotifications::unregisterService() {
    m_bus.unregisterService(kService);
}

QList<FakeNotifications::Call> FakeNotifications::notifies() const {
    QList<Call> found;
    for (const Call& c : calls)
        if (c.method == QLatin1String("Notify")) found.append(c);
    return found;
}

QStringList FakeNotifications::GetCapabilities() {
    ++capabilityQueries;
    return capabilities;
}

uint FakeNotifications::Notify(const QString& appName, uint replacesId, const QString& appIcon,
                               const QString& summary, const QString& body, const QStringList& actions,
                               const QVariantMap& hints, int expireTimeout) {
    // A nonzero replacesId keeps that id. Otherwise ids count up from 1, so the first new notice
    // gets 1 and the next gets 2.
    const uint id = replacesId != 0 ? replacesId : ++m_lastId;
    calls.append({QStringLiteral("Notify"), appName, replacesId, appIcon, summary, body, actions, hints,
                  expireTimeout, id});
    if (printCalls)
        QTextStream(stdout) << "Notify(" << appName << ", replaces " << replacesId << ") -> " << id << ": "
                            << summary << " | " << body << " | actions " << actions.join(QLatin1Char(','))
                            << Qt::endl;
    return id;
}

void FakeNotifications::CloseNotification(uint id) {
    Call c;
    c.method = QStringLiteral("CloseNotification");
    c.id = id;
    calls.append(c);
    if (printCalls) QTextStream(stdout) << "CloseNotification(" << id << ")" << Qt::endl;
    // The closed signal goes out for any id, including one this object never issued.
    emitSignal(QStringLiteral("NotificationClosed"), {id, 3u});
}

QString FakeNotifications::GetServerInformation(QString& vendor, QString& version, QString& specVersion) {
    vendor = QStringLiteral("tests");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("fake notifications");
}

// ActionInvoked is sent before NotificationClosed, and both carry the same id.
void FakeNotifications::click(uint id, const QString& action) {
    emitSignal(QStringLiteral("ActionInvoked"), {id, action});
    emitSignal(QStringLiteral("NotificationClosed"), {id, 2u});
}

void FakeNotifications::emitSignal(const QString& name, const QVariantList& arguments) {
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kService, name);
    signal.setArguments(arguments);
    m_bus.send(signal);
}
