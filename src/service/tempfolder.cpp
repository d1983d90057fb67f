#include "service/tempfolder.h"

#include <QDir>
#include <QFile>
#include <QList>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Makes the folder when it is missing, then checks what is there, whoever made it.
QString privateFolder(const QByteArray& folder) {
    ::mkdir(folder.constData(), S_IRWXU);
    return TempFolder::isPrivateFolder(folder) ? QFile::decodeName(folder) : QString();
}

// The folders this run made in the shared temporary folder. Nobody else can enter them, so all they hold
// is ours; they go when the program ends.
struct FreshFolders {
    QByteArray base;    // the temporary folder the current one was made in
    QByteArray current; // empty until one is needed
    QList<QByteArray> made;
    ~FreshFolders() {
        for (const QByteArray& folder : made) {
            QDir dir(QFile::decodeName(folder));
            for (const QString& name : dir.entryList(QDir::Files | QDir::System | QDir::Hidden))
                ::unlink(QFile::encodeName(dir.filePath(name)).constData());
            ::rmdir(folder.constData());
        }
    }
};

FreshFolders& freshFolders() {
    static FreshFolders folders;
    return folders;
}

// A new folder with a name nobody can foresee: any fixed name there can be taken first by another user,
// to keep the program out or to watch what it writes.
QString freshFolder() {
    FreshFolders& fresh = freshFolders();
    const QByteArray base = QFile::encodeName(QDir::tempPath());
    // Qt gives no path for a temporary folder that does not exist; "" would make the folder in "/".
    if (base.isEmpty()) return {};
    if (fresh.base == base && !fresh.current.isEmpty() && TempFolder::isPrivateFolder(fresh.current))
        return QFile::decodeName(fresh.current);
    QByteArray folder = base + "/orvelle-XXXXXX";
    if (!::mkdtemp(folder.data()) || !TempFolder::isPrivateFolder(folder)) return {};
    fresh.base = base;
    fresh.current = folder;
    fresh.made.append(folder);
    return QFile::decodeName(folder);
}

} // namespace

namespace TempFolder {

bool isPrivateFolder(const QByteArray& path) {
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

QString path() {
    // Looked up each time: tests change the environment, and the folder may have been removed.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && isPrivateFolder(runtime)) {
        const QString own = privateFolder(runtime + "/orvelle");
        if (!own.isEmpty()) return own;
    }
    return freshFolder();
}

QString filePath(const QString& name) {
    const QString folder = path();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(name);
}

} // namespace TempFolder

bool isTaken(const QString& path) {
    struct stat st {};
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

bool isRegularFile(const QString& path) {
    struct stat st {};
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

namespace {

std::optional<QByteArray> readRegular(const QString& path, qint64 maxBytes, bool ownOnly) {
    if (path.isEmpty()) return std::nullopt;
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::optional<QByteArray> content;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= maxBytes &&
        (!ownOnly || (st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0))) {
        QByteArray bytes;
        bytes.resize(qsizetype(st.st_size));
        qsizetype got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += n;
        }
        bytes.truncate(got);
        content = bytes;
    }
    ::close(fd);
    return content;
}

} // namespace

std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes) {
    return readRegular(path, maxBytes, false);
}

std::optional<QByteArray> readOwnRegularFile(const QString& path, qint64 maxBytes) {
    return readRegular(path, maxBytes, true);
}

bool removeRegularFile(const QString& path) {
    return isRegularFile(path) && ::unlink(QFile::encodeName(path).constData()) == 0;
}
