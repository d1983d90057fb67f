/*
 * Holds the program's two picture file types, JPEG and PNG, built once on first use, and matches a
 * file name against a type's extensions.
 */
#include "upload/filetypes.h"

const FileTypeSet& FileTypes1() {
    static const FileTypeSet types{
        {QStringLiteral("image/jpeg"),
         {QStringLiteral(".jfif"), QStringLiteral(".jpe"), QStringLiteral(".jpeg"), QStringLiteral(".jpg")},
         QStringLiteral("JPEG"),
         QStringLiteral("prvw")},
        {QStringLiteral("image/png"),
         {QStringLiteral(".png")},
         QStringLiteral("PNGf"),
         QStringLiteral("ogle")},
    };
    return types;
}

bool isOfType(const QString& fileName, const FileType& type) {
    // Only the name's ending counts, in any case: "Photo.JPG" is JPEG, and "a.png.jpg" is JPEG
    // too.
    for (const QString& extension : type.extensions)
        if (fileName.endsWith(extension, Qt::CaseInsensitive)) return true;
    return false;
}
