#include "service/savefile.h"

#include <QSaveFile>

bool saveWhole(const QString& path, const QByteArray& content, QFileDevice::Permissions permissions)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (permissions)
        file.setPermissions(permissions);
    // Qt 6.4 reports a write that stops part way (disk full, size limit) as a success; the size of what
    // really reached the disk tells, before the old file is replaced.
    if (file.write(content) != content.size() || !file.flush() || file.size() != content.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
