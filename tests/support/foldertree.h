#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

// Everything under a folder, to tell what a step wrote: each file and folder by its path relative to the
// root, with the file's size and a digest of its content. Links are recorded, never followed; pipes and
// sockets are recorded, never opened.
class FolderTree {
public:
    static FolderTree of(const QString& root);

    // Paths added, removed or changed since `before`, sorted, each with "+", "-" or "~" in front.
    QStringList changesSince(const FolderTree& before) const;

private:
    QMap<QString, QByteArray> m_entries; // relative path -> "dir", "link:<target>" or "<size>:<digest>"
};
