#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The program's temporary files (the preview and profile pictures, event pictures, the upload's JPEG,
// the profile page) live in a folder of its own that only the user can enter: "orvelle" under
// XDG_RUNTIME_DIR, else a folder of this run with a name nobody can foresee ("orvelle-" and six random
// characters, made by mkdtemp) in the system's temporary folder, removed with what it holds when the
// program ends. Whatever else shares the system's temporary folder cannot put a file, a link or a pipe
// where the program will read or write, nor take the folder's name first.
namespace TempFolder {

// The folder, made when missing; empty text when no private folder can be had.
QString path();
// A file in it; empty text when there is no folder.
QString filePath(const QString& name);

// A folder of this user's that no one else may enter (and not a link to one).
bool isPrivateFolder(const QByteArray& path);

} // namespace TempFolder

// Whether anything at all has that name: a file, a folder, a pipe, a link (one that leads nowhere too).
bool isTaken(const QString& path);

// Whether the path names a regular file itself: not a link, a pipe, a device or a folder.
bool isRegularFile(const QString& path);

// The bytes of a regular file, opened without following a link and without waiting for a pipe or a
// device (O_NOFOLLOW | O_NONBLOCK, then fstat). No value for anything else, for a file that cannot be
// read, and for one larger than maxBytes.
std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes);
// The same, for a file that only this user can have written: owned by the user, and neither group nor
// others may write it. Checked on the open file, so nothing can be put in its place between the check and
// the read.
std::optional<QByteArray> readOwnRegularFile(const QString& path, qint64 maxBytes);

// Deletes a regular file; a link, a pipe or a folder under that name is left alone.
bool removeRegularFile(const QString& path);
