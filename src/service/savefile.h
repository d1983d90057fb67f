#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

// Replaces a file atomically: either the whole content is on disk under that name, or the previous
// file is left as it was.
bool saveWhole(const QString& path, const QByteArray& content, QFileDevice::Permissions permissions = {});
