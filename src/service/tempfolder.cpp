#include "service/tempfolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Makes the folder when it is missing, then checks what is there, whoever made it.
QString privateFolder(const QByteArray& folder) {
    ::mkdir(folder.constData(), S_IRWXU);
    return TempFolder::isPrivateFolder(folder) ? QFile::decodeName(folder) : QString();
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
    return privateFolder(QFile::encodeName(QDir::tempPath()) + "/orvelle-" + QByteArray::number(::getuid()));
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

std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes) {
    if (path.isEmpty()) return std::nullopt;
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::optional<QByteArray> content;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= maxBytes) {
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

bool removeRegularFile(const QString& path) {
    return isRegularFile(path) && ::unlink(QFile::encodeName(path).constData()) == 0;
}
