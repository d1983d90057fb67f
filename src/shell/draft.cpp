#include "shell/draft.h"

#include "service/tempfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A draft is typed text; anything larger is not one of ours.
constexpr qint64 kMaxFileSize = 16 << 20;

} // namespace

bool Drafts::isNumber(const QString& id) {
    if (id.isEmpty() || id.size() > 20) return false;
    for (QChar c : id)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

namespace {

// The folder, owner-only. It is made on the first save, so a member who never types leaves nothing.
bool makePrivateFolder(const QString& folder) {
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0) {
        if (errno == ENOENT) {
            if (!QDir().mkpath(QFileInfo(folder).absolutePath()) || ::mkdir(path.constData(), 0700) != 0)
                return errno == EEXIST;
        } else if (errno != EEXIST) {
            return false;
        }
    }
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
    return (st.st_mode & 0077) == 0 || ::chmod(path.constData(), 0700) == 0;
}

bool writeAll(int fd, const QByteArray& bytes) {
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

} // namespace

namespace Drafts {

QString folder() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return data.isEmpty() ? QString() : data + QStringLiteral("/drafts");
}

QString filePath(const QString& folder, const QString& memberId) {
    if (folder.isEmpty() || !isNumber(memberId)) return {};
    return folder + QLatin1Char('/') + memberId + QStringLiteral(".json");
}

bool save(const QString& folder, const QString& memberId, const Draft& draft) {
    const QString path = filePath(folder, memberId);
    if (path.isEmpty()) return false;
    if (draft.text.isEmpty()) {
        remove(folder, memberId);
        return true;
    }
    // Checked once per folder and run: a save while typing is then one write and one rename.
    static QString madeFolder;
    if (madeFolder != folder) {
        if (!makePrivateFolder(folder)) return false;
        madeFolder = folder;
    }
    const QByteArray bytes = QJsonDocument(QJsonObject{{QStringLiteral("text"), draft.text},
                                                       {QStringLiteral("to"), draft.addressee},
                                                       {QStringLiteral("irt"), draft.inReplyTo}})
                                 .toJson(QJsonDocument::Compact);
    // Written beside the file and renamed over it, so a kill mid-write leaves the draft before whole.
    // mkostemp makes the file owner-only from the start.
    QByteArray temp = QFile::encodeName(path) + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        madeFolder.clear(); // gone meanwhile: made again next time
        return false;
    }
    // On the disk before it takes the name: after a crash of the machine the name holds either draft
    // whole, never an empty file.
    const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !written ||
        std::rename(temp.constData(), QFile::encodeName(path).constData()) != 0) {
        ::unlink(temp.constData());
        return false;
    }
    return true;
}

std::optional<Draft> load(const QString& folder, const QString& memberId) {
    const QString path = filePath(folder, memberId);
    if (path.isEmpty()) return std::nullopt;
    const QJsonDocument doc =
        QJsonDocument::fromJson(readRegularFile(path, kMaxFileSize).value_or(QByteArray()));
    if (!doc.isObject()) return std::nullopt;
    const QJsonObject o = doc.object();
    Draft draft{o.value(QStringLiteral("text")).toString(), o.value(QStringLiteral("to")).toString(),
                o.value(QStringLiteral("irt")).toString()};
    if (draft.text.isEmpty()) return std::nullopt;
    return draft;
}

void remove(const QString& folder, const QString& memberId) {
    const QString path = filePath(folder, memberId);
    if (!path.isEmpty()) ::unlink(QFile::encodeName(path).constData());
}

} // namespace Drafts
