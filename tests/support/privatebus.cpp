#include "privatebus.h"

#include <QByteArray>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

// A session bus without service activation: a service a test did not put there must stay missing,
// even where the machine has a notification daemon installed.
constexpr char kConfig[] = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

} // namespace

PrivateSessionBus::~PrivateSessionBus() {
    if (m_pid > 0) ::kill(m_pid, SIGTERM);
}

bool PrivateSessionBus::start() {
    char config[] = "/tmp/orvelle-test-bus-XXXXXX";
    const int fd = ::mkstemp(config);
    if (fd < 0) return false;
    const bool written = ::write(fd, kConfig, sizeof kConfig - 1) == qint64(sizeof kConfig - 1);
    ::close(fd);
    // The daemon forks into the background after printing its address and process id, one per line.
    const QByteArray command =
        QByteArray("dbus-daemon --fork --print-address=1 --print-pid=1 --config-file=") + config +
        " 2>/dev/null";
    FILE* out = written ? ::popen(command.constData(), "r") : nullptr;
    if (!out) {
        ::unlink(config);
        return false;
    }
    char address[512] = {};
    char pid[32] = {};
    const bool read = std::fgets(address, sizeof address, out) && std::fgets(pid, sizeof pid, out);
    ::pclose(out);
    ::unlink(config); // read at start-up
    if (!read) return false;
    m_address = QString::fromLocal8Bit(address).trimmed();
    m_pid = pid_t(QByteArray(pid).trimmed().toLong());
    if (m_address.isEmpty() || m_pid <= 0) return false;
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toLocal8Bit());
    return true;
}
