#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace Preferences {

inline constexpr char kFileName[] = "com.skev.orvelle.ini";

enum class Key { AuthCode, AutoLogin, UserName, Audio };

struct Entry {
    Key key;
    QString value;
};

// The recognised lines of a preferences file, in file order. A key is matched without regard to
// letter case; its value runs from the first "=" to the next "=" or the line end. LF, CR and CR LF all
// end a line. A recognised key without "=" reads as an empty value.
QList<Entry> parse(const QByteArray& content);

bool autoLoginValue(const QString& value);
qint32 audioValue(const QString& value); // the leading number, 0 when there is none

// Line breaks inside a value are written as spaces, so each value stays on its own line.
QByteArray compose(const QString& authCode, bool connectAtStart, const QString& userName, qint32 audio);

// The folder that holds the application (portable set-up) and the user's configuration folder.
// Either may be empty when there is none. Tests point them elsewhere.
QString applicationFolder();
QString userFolder();
void setFoldersForTesting(const QString& applicationFolder, const QString& userFolder);

// Where this start keeps its preferences: the application's folder when the file there is a regular file
// of the member's own that nobody else may write (portable mode), else the user's folder, whether or not the
// file exists. folder is empty when there is none. content is what the file held when it was found; nothing
// when there is no file to read.
struct Location {
    QString folder;
    bool portable = false;
    std::optional<QByteArray> content;
    QString filePath() const;
};
Location locate();

// Replaces the file atomically and readable by its owner only: a failed write keeps the old file. A
// link under that name in the application's folder is replaced, never written through.
bool writeFile(const QString& folder, const QByteArray& content);

} // namespace Preferences
