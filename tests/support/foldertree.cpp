/*
 * Takes a snapshot of a folder as a map from each entry's path relative to the root to a short
 * description, then compares two snapshots. of walks every entry below the root, hidden and system
 * ones included, and records a link by its target, a folder as "dir", a non-regular file as
 * "special" and a regular file by its size and the SHA-256 of its bytes. A test takes one snapshot
 * before a step and one after, then calls changesSince on the later one with the earlier one.
 */
#include "foldertree.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

FolderTree FolderTree::of(const QString& root) {
    FolderTree tree;
    const QDir base(root);
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        QByteArray what;
        // The link test comes first because QFileInfo's isDir and isFile follow links, so a link
        // to a folder would otherwise be recorded as that folder.
        if (info.isSymLink()) {
            what = "link:" + QFile::encodeName(info.symLinkTarget());
        } else if (info.isDir()) {
            what = "dir";
        } else if (!info.isFile()) {
            what = "special"; // a pipe or a socket: opening it could wait for ever
        } else {
            QFile file(info.filePath());
            QCryptographicHash digest(QCryptographicHash::Sha256);
            // When the file cannot be opened the digest covers no bytes, so the file is still
            // listed with its size rather than skipped.
            if (file.open(QIODevice::ReadOnly)) digest.addData(&file);
            what = QByteArray::number(info.size()) + ':' + digest.result().toHex();
        }
        tree.m_entries.insert(base.relativeFilePath(info.filePath()), what);
    }
    return tree;
}

QStringList FolderTree::changesSince(const FolderTree& before) const {
    QStringList changes;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        const auto old = before.m_entries.constFind(it.key());
        if (old == before.m_entries.cend())
            changes.append(QStringLiteral("+") + it.key());
        else if (old.value() != it.value())
            changes.append(QStringLiteral("~") + it.key());
    }
    for (auto it = before.m_entries.cbegin(); it != before.m_entries.cend(); ++it)
        if (!m_entries.contains(it.key())) changes.append(QStringLiteral("-") + it.key());
    // Sorting ignores the leading sign, so entries stay in path order whatever the change; for
    // example "-a/b" comes before "+a/c".
    std::sort(changes.begin(), changes.end(),
              [](const QString& a, const QString& b) { return a.mid(1) < b.mid(1); });
    return changes;
}
