#include "service/savefile.h"

#include <QFile>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cstdio>

bool saveWhole(const QString& path, const QByteArray& content, QFileDevice::Permissions permissions) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (permissions) file.setPermissions(permissions);
    // Qt 6.4 reports a write that stops part way (disk full, size limit) as a success; the size of what
    // really reached the disk tells, before the old file is replaced.
    if (file.write(content) != content.size() || !file.flush() || file.size() != content.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool saveReplacingLink(const QString& path, const QByteArray& content) {
    // Not QSaveFile: it resolves a link at the path and writes to the link's target.
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    if (!file.open()) return false;
    if (file.write(content) != content.size() || !file.flush() || file.size() != content.size()) return false;
    // rename replaces whatever holds the name, a link included.
    if (std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return false;
    file.setAutoRemove(false);
    return true;
}
