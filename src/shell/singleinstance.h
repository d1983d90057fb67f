#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

// One running program per user and preferences folder: a later start finds the first one through a
// local socket, asks it to show its window, hands it the files it was started with, and ends. A portable
// copy, with its own preferences folder, is an instance of its own.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& socketPath, QObject* parent = nullptr);

    // True when this process is the instance (it now answers later starts), also when no instance can
    // be kept (no private folder for the socket). False when another instance answered: it was asked to
    // show its window, was handed `files` (absolute paths), and this process should end.
    bool claim(const QStringList& files = {});

    // The socket of the instance for a user and a preferences folder, in a private runtime folder.
    // The folder is compared as a path, so two spellings of one folder give one socket.
    static QString socketPath(const QString& runtimeFolder, uint userId, const QString& preferencesFolder);
    // The user's private runtime folder: $XDG_RUNTIME_DIR, else "orvelle" in the user's own cache folder,
    // when nobody else can enter it. Empty when neither can be trusted (there is then no single instance,
    // and claim() says so once on stderr).
    static QString runtimeFolder();

signals:
    // A later start asked for the window.
    void showRequested();
    // A later start was given these files (absolute paths); emitted after showRequested().
    void filesHanded(const QStringList& files);

private:
    void answer(QLocalSocket* peer);

    QString m_path;
    QLocalServer* m_server = nullptr;
};
