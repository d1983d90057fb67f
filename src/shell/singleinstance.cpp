#include "shell/singleinstance.h"

#include "service/tempfolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QScopeGuard>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A request is one line: "show", or "open" followed by the files, each as its path's bytes in base64 (a
// path may hold spaces and line breaks).
constexpr char kShow[] = "show\n";
constexpr char kOpen[] = "open";
constexpr char kShown[] = "shown\n";
// Room for hundreds of files; only the first picture among them is used. A longer request is not ours.
constexpr qint64 kMaxRequest = 256 * 1024;
constexpr int kConnectMs = 1000;
// A running instance answers as soon as its event loop turns; past this a later start ends anyway
// rather than open a second window on the same preferences.
constexpr int kAnswerMs = 5000;

QByteArray requestFor(const QStringList& files) {
    if (files.isEmpty()) return kShow;
    QByteArray request = kOpen;
    for (const QString& file : files) {
        const QByteArray item = ' ' + QFile::encodeName(file).toBase64();
        if (request.size() + item.size() + 1 > kMaxRequest) break;
        request += item;
    }
    return request + '\n';
}

// The files of an "open" request; paths that are not absolute cannot be meant for this process.
QStringList filesOf(const QByteArray& request) {
    QStringList files;
    const QList<QByteArray> items = request.trimmed().split(' ');
    for (qsizetype i = 1; i < items.size(); ++i) {
        const auto decoded = QByteArray::fromBase64Encoding(
            items[i], QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) continue;
        const QString path = QFile::decodeName(*decoded);
        if (QDir::isAbsolutePath(path)) files.append(path);
    }
    return files;
}

// Whether the other end of a connected local socket runs as this user. The folder of the socket keeps
// others out already; this holds should the folder ever be reachable after all.
bool ownPeer(qintptr descriptor) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return descriptor >= 0 && ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           size == sizeof peer && peer.uid == ::getuid();
}

// Said once a run: the member may wonder why a second window opened.
void noInstance(const char* why) {
    static bool said = false;
    if (said) return;
    said = true;
    std::fprintf(stderr, "orvelle: %s, so this Orvelle runs on its own: a later start opens another window\n",
                 why);
}

} // namespace

SingleInstance::SingleInstance(const QString& socketPath, QObject* parent)
    : QObject(parent)
    , m_path(socketPath) {}

QString SingleInstance::socketPath(const QString& runtimeFolder, uint userId,
                                   const QString& preferencesFolder) {
    if (runtimeFolder.isEmpty()) return {};
    QString folder = QFileInfo(preferencesFolder).canonicalFilePath();
    if (folder.isEmpty()) folder = QDir::cleanPath(preferencesFolder);
    const QByteArray key = QByteArray::number(userId) + '\n' + folder.toUtf8();
    // Socket paths are short (108 bytes on Linux): a digest stands for the folder.
    const QByteArray digest = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24);
    return QDir(runtimeFolder).filePath(QStringLiteral("orvelle-") + QString::fromLatin1(digest));
}

QString SingleInstance::runtimeFolder() {
    const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && TempFolder::isPrivateFolder(xdg)) return QFile::decodeName(xdg);
    // Not the shared temporary folder: whoever takes a name there first can keep the instance from
    // listening, or listen in its place. The member's own cache folder is out of other users' reach.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache)) return {};
    const QByteArray own = QFile::encodeName(QDir::cleanPath(cache)) + "/orvelle";
    // A socket's path holds at most 107 bytes; the socket's own name takes 32 of them.
    if (own.size() + 1 + 32 > 107) return {};
    if (::mkdir(own.constData(), S_IRWXU) != 0 && errno == ENOENT) {
        QDir().mkpath(QDir::cleanPath(cache));
        ::mkdir(own.constData(), S_IRWXU);
    }
    return TempFolder::isPrivateFolder(own) ? QFile::decodeName(own) : QString();
}

bool SingleInstance::claim(const QStringList& files) {
    if (m_path.isEmpty()) {
        noInstance("no private folder for its socket");
        return true;
    }
    // Two starts at once must not both find no instance and both listen. The kernel drops the lock when
    // its holder ends, crashed or not, so it is never stale (and it costs no disk write, unlike QLockFile).
    const int lock = ::open(QFile::encodeName(m_path + QStringLiteral(".lock")).constData(),
                            O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (lock >= 0) ::flock(lock, LOCK_EX);
    const auto unlock = qScopeGuard([lock] {
        if (lock >= 0) ::close(lock);
    });

    QLocalSocket first;
    first.connectToServer(m_path);
    if (first.waitForConnected(kConnectMs)) {
        // Only an instance of this user's is told which files this start was given.
        if (!ownPeer(first.socketDescriptor())) {
            first.abort();
            noInstance("another user's program listens on its socket");
            return true;
        }
        first.write(requestFor(files));
        first.waitForBytesWritten(kConnectMs);
        first.waitForReadyRead(kAnswerMs);
        return false;
    }
    // Nobody listens: a socket file left by a run that ended without closing it is stale.
    QLocalServer::removeServer(m_path);
    // The server removes its socket file when it closes, so a clean end leaves nothing behind.
    m_server = new QLocalServer(this);
    if (!m_server->listen(m_path)) {
        delete m_server;
        m_server = nullptr;
        noInstance("its socket cannot be made");
        return true;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = m_server->nextPendingConnection()) {
            if (!ownPeer(peer->socketDescriptor())) {
                peer->abort();
                peer->deleteLater();
                continue;
            }
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] { answer(peer); });
            answer(peer);
        }
    });
    return true;
}

void SingleInstance::answer(QLocalSocket* peer) {
    if (!peer->canReadLine()) {
        if (peer->bytesAvailable() > kMaxRequest) peer->abort();
        return;
    }
    const QByteArray request = peer->readLine(kMaxRequest + 1);
    // A line cut at the cap would hand over a shortened path: a file that was never asked for.
    if (!request.endsWith('\n')) {
        peer->abort();
        return;
    }
    const bool show = request == kShow;
    const bool open = request.startsWith(QByteArray(kOpen) + ' ');
    if (show || open) peer->write(kShown);
    peer->disconnectFromServer();
    // Answered first: what the files start (a message box) must not keep the later start waiting.
    if (show || open) emit showRequested();
    if (open) emit filesHanded(filesOf(request));
}
