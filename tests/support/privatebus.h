#pragma once

#include <QString>
#include <sys/types.h>

// A session bus of the test process's own, so tests see only the services they put there: a
// dbus-daemon started before anything connects, whose address becomes DBUS_SESSION_BUS_ADDRESS, ended
// with this object.
class PrivateSessionBus {
public:
    PrivateSessionBus() = default;
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;
    ~PrivateSessionBus();

    // False when no daemon could be started (dbus-daemon missing).
    bool start();
    QString address() const { return m_address; }

private:
    pid_t m_pid = 0;
    QString m_address;
};
