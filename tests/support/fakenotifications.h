#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

// A notification service (org.freedesktop.Notifications) on a bus of the test's choosing, with its own
// connection, so the program reaches it over the bus as it would reach the desktop's. It records what it
// is asked and can play the member's click.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call {
        QString method; // "Notify" or "CloseNotification"
        QString appName;
        uint replacesId = 0;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout = 0;
        uint id = 0; // the notice the call made or closed
    };

    explicit FakeNotifications(const QString& busAddress);
    ~FakeNotifications() override;

    bool registerService();   // takes the service name; false when that failed
    void unregisterService(); // the desktop without a notification service

    QList<Call> calls;
    QStringList capabilities{QStringLiteral("actions"), QStringLiteral("body")};
    int capabilityQueries = 0;
    // Prints every call, for watching the program by hand.
    bool printCalls = false;

    QList<Call> notifies() const;
    // The member clicks the notice, as a notification service reports it (ActionInvoked, then closed).
    void click(uint id, const QString& action = QStringLiteral("default"));

public slots:
    QStringList GetCapabilities();
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int expireTimeout);
    void CloseNotification(uint id);
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion);

private:
    void emitSignal(const QString& name, const QVariantList& arguments);
    QDBusConnection m_bus;
    uint m_lastId = 0;
};
