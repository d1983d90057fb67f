#pragma once

#include "messages/notice.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <optional>

class QDBusPendingCallWatcher;

// The program's one notification with the desktop's notification service (org.freedesktop.Notifications
// on the session bus). Every call is asynchronous, so a slow or missing service never holds up the
// window; without a bus or a service nothing is shown and nothing is reported.
class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    explicit DesktopNotifier(QObject* parent = nullptr);

    // Shows the notice, replacing the one shown before.
    void show(const Notice& notice);
    // Takes the notice off the screen, if one is there.
    void close();

signals:
    // The member clicked the notice.
    void activated();

private slots:
    // Signals of the service; D-Bus signals connect by slot name.
    void serviceActionInvoked(uint id, const QString& action);
    void serviceNotificationClosed(uint id, uint reason);

private:
    enum class Want { Nothing, Show, Close };
    // Sends what is wanted once no call is in flight: the id of a notice is only known from the
    // answer to Notify, and a replacement or a close needs it.
    void next();
    void whenAnswered(const QDBusPendingCall& call, void (DesktopNotifier::*done)(QDBusPendingCallWatcher*));
    void capabilitiesAnswered(QDBusPendingCallWatcher* call);
    void notifyAnswered(QDBusPendingCallWatcher* call);

    QDBusConnection m_bus;
    std::optional<bool> m_markup; // whether the service reads markup in bodies; asked once
    uint m_id = 0;                // the notice on screen, 0 when none
    uint m_lastShown = 0;         // the last notice shown, for a click that arrives after its close
    bool m_busy = false;
    Want m_want = Want::Nothing;
    quint64 m_shows = 0;      // notices asked for, so an answer can tell whether a newer one came meanwhile
    quint64 m_showsAsked = 0; // m_shows when the capabilities were asked for
    Notice m_wanted;
};
