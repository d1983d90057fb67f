#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Runs skev-standin with its demo data on a free loopback port in a temporary folder, for tests that need
// the real service. The process is stopped when the object goes away.
class StandinProcess {
public:
    explicit StandinProcess(const QStringList& extraArguments = {});
    ~StandinProcess();
    StandinProcess(const StandinProcess&) = delete;
    StandinProcess& operator=(const StandinProcess&) = delete;

    // False when the service did not come up; errorString() then says why.
    bool isReady() const { return !m_baseUrl.isEmpty(); }
    QString errorString() const { return m_error; }

    QString baseUrl() const { return m_baseUrl; } // https://127.0.0.1:PORT, no trailing slash
    QString caFile() const { return m_caFile; }
    QString dataDir() const { return m_dir.path(); }

    // The two documented demo members and their auth codes.
    static QString memberA() { return QStringLiteral("1001"); }
    static QString memberB() { return QStringLiteral("1002"); }
    QString authCodeA() const { return m_authCodes.value(0); }
    QString authCodeB() const { return m_authCodes.value(1); }

    static QString executable();

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_baseUrl;
    QString m_caFile;
    QStringList m_authCodes;
    QString m_error;
};
