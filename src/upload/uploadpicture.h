#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// Decodes a picture file, by its content whatever its name, turned upright as its camera noted. A null
// picture when the file is not a picture, cannot be read, or would take more memory than Qt allows.
QImage readPictureFile(const QString& path);

// The same for a picture that goes up in the fast mode: decoded straight at the size it will be sent
// (uploadSize), so a photo of any size can be had, however far past Qt's decoding limit it is whole.
QImage readPictureFileToSend(const QString& path);

// The picture at the upload size: unchanged when the size is its own, else a new 32-bit picture with all
// of it drawn in, scaled to fill it exactly.
QImage pictureAtSize(const QImage& picture, QSize size);

// Encodes the picture as a JPEG of the upload quality into "uploadTMP.jpg" in `folder`, reads the file
// back whole and deletes it. Transparent parts go onto white, as JPEG has no transparency. Empty when it
// could not be written or read; the file never stays behind. A file or link already there is removed first
// and the new file is made afresh, owner-only, so the fixed name in a shared folder cannot be used to write
// elsewhere.
QByteArray encodeThroughTempFile(const QImage& picture, const QString& folder);
