#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// Runs skev-standin with its demo data on a free loopback port in a temporary folder, for tests that need
// the real service. The process is stopped when the object goes away.
class StandinProcess {
public:
    // With a dataDir, the service keeps its data there (it may hold an earlier run's) instead of in a
    // temporary folder of its own.
    explicit StandinProcess(const QStringList& extraArguments = {}, const QString& dataDir = {});
    ~StandinProcess();
    StandinProcess(const StandinProcess&) = delete;
    StandinProcess& operator=(const StandinProcess&) = delete;

    // False when the service did not come up; errorString() then says why.
    bool isReady() const { return !m_baseUrl.isEmpty(); }
    QString errorString() const { return m_error; }

    QString baseUrl() const { return m_baseUrl; } // https://127.0.0.1:PORT, no trailing slash
    QString caFile() const { return m_caFile; }
    QString dataDir() const { return m_dataDir; }

    // Ends the process at once with SIGKILL, as a crash would: no clean-up of any kind runs.
    void kill();

    // The two documented demo members and their auth codes.
    static QString memberA() { return QStringLiteral("1001"); }
    static QString memberB() { return QStringLiteral("1002"); }
    QString authCodeA() const { return m_authCodes.value(0); }
    QString authCodeB() const { return m_authCodes.value(1); }

    static QString executable();

private:
    std::unique_ptr<QTemporaryDir> m_ownDir;
    QString m_dataDir;
    QProcess m_process;
    QString m_baseUrl;
    QString m_caFile;
    QStringList m_authCodes;
    QString m_error;
};
