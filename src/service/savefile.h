#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

// Replaces a file atomically: either the whole content is on disk under that name, or the previous
// file is left as it was.
bool saveWhole(const QString& path, const QByteArray& content, QFileDevice::Permissions permissions = {});

// Replaces a file in a shared folder with the whole content, or leaves it as it was. A symbolic link under
// that name is replaced itself, never written through: another user of the folder may have put it there.
bool saveReplacingLink(const QString& path, const QByteArray& content);
