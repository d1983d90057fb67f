/*
 * Starts the service executable as a child process on a loopback port the system picks, then reads
 * its stdout until it announces where it listens. The constructor collects the CA file path, the
 * demo auth codes and the base URL from those announcement lines. If any step fails, it records an
 * error string instead, which makes isReady() false. The data folder is an owned QTemporaryDir
 * only when no folder is given, and that folder is removed with the object. The destructor stops
 * the process politely; kill() stops it abruptly.
 */
#include "standin_process.h"

#include <QDeadlineTimer>

StandinProcess::StandinProcess(const QStringList& extraArguments, const QString& dataDir)
    : m_dataDir(dataDir) {
    // An empty dataDir selects a temporary folder owned by this object. A non-empty one is used as
    // given and left in place afterwards.
    if (m_dataDir.isEmpty()) {
        m_ownDir = std::make_unique<QTemporaryDir>();
        if (!m_ownDir->isValid()) {
            m_error = QStringLiteral("no temporary folder");
            return;
        }
        m_dataDir = m_ownDir->path();
    }
    // Port 0 lets the system choose a free port. The real port is only learned from the
    // "listening" line below.
    QStringList arguments{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--data"),
                          m_dataDir, QStringLiteral("--demo")};
    arguments += extraArguments;
    // The service's stderr goes straight to the test's stderr, leaving stdout for the announcement
    // lines parsed below.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(executable(), arguments);
    if (!m_process.waitForStarted(10000)) {
        m_error = m_process.errorString();
        return;
    }
    // The service prints its CA file and demo codes, then the listening line once it accepts connections.
    const QDeadlineTimer deadline(30000);
    while (m_baseUrl.isEmpty() && !deadline.hasExpired()) {
        // Waits only when no complete line is buffered. If waitForReadyRead returns false (timeout
        // or process exit), the loop ends with m_baseUrl still empty.
        if (!m_process.canReadLine() && !m_process.waitForReadyRead(int(deadline.remainingTime()))) break;
        while (m_process.canReadLine()) {
            const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
            const QStringList parts = line.split(QLatin1Char(' '));
            // mid(8) skips "ca-file" and its following space (7 + 1 characters), so a path
            // containing spaces is kept whole rather than split.
            if (parts.value(0) == QLatin1String("ca-file"))
                m_caFile = line.mid(8);
            else if (parts.value(0) == QLatin1String("demo-authcode") && parts.size() == 3)
                m_authCodes << parts[2];
            else if (parts.value(0) == QLatin1String("listening") && parts.size() == 2)
                m_baseUrl = parts[1];
        }
    }
    // An empty base URL means the listening line never came, either within 30 s or before the
    // process ended.
    if (m_baseUrl.isEmpty())
        m_error =
            QStringLiteral("skev-standin did not start listening (exit code %1)").arg(m_process.exitCode());
}

StandinProcess::~StandinProcess() {
    if (m_process.state() == QProcess::NotRunning) return;
    // Tries terminate first so the service can shut down cleanly, and falls back to kill only
    // after 5 s without exit.
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

void StandinProcess::kill() {
    m_process.kill();
    m_process.waitForFinished(5000);
}

// A non-empty SKEV_STANDIN environment variable overrides the executable path fixed at build time.
QString StandinProcess::executable() {
    const QByteArray fromEnvironment = qgetenv("SKEV_STANDIN");
    return fromEnvironment.isEmpty() ? QStringLiteral(SKEV_STANDIN_EXECUTABLE)
                                     : QString::fromLocal8Bit(fromEnvironment);
}
