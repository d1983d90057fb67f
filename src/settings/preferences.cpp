#include "settings/preferences.h"

#include "service/savefile.h"
#include "service/tempfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <algorithm>
#include <limits>
#include <optional>

namespace {

std::optional<QString> g_appFolder;
// A preferences file is a few short lines; a huge file is not one, and is read only in part.
constexpr qint64 kMaxFileSize = 1 << 20;
std::optional<QString> g_userFolder;

std::optional<Preferences::Key> keyOf(const QString& name) {
    using Preferences::Key;
    static const struct {
        const char* name;
        Key key;
    } keys[] = {{"authcode", Key::AuthCode},
                {"autologin", Key::AutoLogin},
                {"username", Key::UserName},
                {"audio", Key::Audio}};
    for (const auto& k : keys)
        if (name.compare(QLatin1String(k.name), Qt::CaseInsensitive) == 0) return k.key;
    return std::nullopt;
}

// The display name comes from the service: a line break in it would start a line of its own, such as
// "authcode=...", that the next start reads as a setting.
QByteArray oneLine(const QString& value) {
    QByteArray utf8 = value.toUtf8();
    utf8.replace('\r', ' ');
    utf8.replace('\n', ' ');
    return utf8;
}

} // namespace

namespace Preferences {

QList<Entry> parse(const QByteArray& content) {
    QList<Entry> entries;
    const QString text = QString::fromUtf8(content);
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = start;
        while (end < text.size() && text.at(end) != QLatin1Char('\n') && text.at(end) != QLatin1Char('\r'))
            ++end;
        const QStringView line = QStringView(text).mid(start, end - start);
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (const auto key = keyOf((eq < 0 ? line : line.left(eq)).toString())) {
            QString value;
            if (eq >= 0) {
                const qsizetype next = line.indexOf(QLatin1Char('='), eq + 1);
                value = line.mid(eq + 1, next < 0 ? -1 : next - eq - 1).toString();
            }
            entries.append({*key, value});
        }
        if (end < text.size() && text.at(end) == QLatin1Char('\r') && end + 1 < text.size() &&
            text.at(end + 1) == QLatin1Char('\n'))
            ++end;
        start = end + 1;
    }
    return entries;
}

bool autoLoginValue(const QString& value) {
    return value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

qint32 audioValue(const QString& value) {
    qsizetype i = 0;
    bool negative = false;
    if (i < value.size() && (value.at(i) == QLatin1Char('-') || value.at(i) == QLatin1Char('+'))) {
        negative = value.at(i) == QLatin1Char('-');
        ++i;
    }
    constexpr qint64 limit = qint64(std::numeric_limits<qint32>::max()) + 1;
    qint64 n = 0;
    bool any = false;
    for (; i < value.size() && value.at(i).unicode() >= '0' && value.at(i).unicode() <= '9'; ++i) {
        any = true;
        n = std::min(limit, n * 10 + (value.at(i).unicode() - '0'));
    }
    if (!any) return 0;
    if (negative) return static_cast<qint32>(-n);
    if (n >= limit) return std::numeric_limits<qint32>::max();
    return static_cast<qint32>(n);
}

QByteArray compose(const QString& authCode, bool connectAtStart, const QString& userName, qint32 audio) {
    QByteArray out;
    out += "authcode=" + oneLine(authCode) + '\n';
    out += connectAtStart ? "autologin=true\n" : "autologin=false\n";
    out += "username=" + oneLine(userName) + '\n';
    out += "audio=" + QByteArray::number(audio) + '\n';
    return out;
}

QString applicationFolder() {
    return g_appFolder ? *g_appFolder : QCoreApplication::applicationDirPath();
}

QString userFolder() {
    if (g_userFolder) return *g_userFolder;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

void setFoldersForTesting(const QString& applicationFolder, const QString& userFolder) {
    g_appFolder = applicationFolder;
    g_userFolder = userFolder;
}

QString Location::filePath() const {
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QLatin1String(kFileName));
}

Location locate() {
    // The application's folder may be writable by others (a shared tools folder, a copy on a stick): a file
    // there is taken only when it is the member's own, or anyone could sign the member in as someone else.
    const QString appFolder = applicationFolder();
    if (!appFolder.isEmpty())
        if (auto own = readOwnRegularFile(QDir(appFolder).filePath(QLatin1String(kFileName)), kMaxFileSize))
            return {appFolder, true, std::move(own)};
    const QString folder = userFolder();
    std::optional<QByteArray> content;
    if (!folder.isEmpty()) {
        // The member's own folder; its file may be a link (dotfile managers make them).
        QFile file(QDir(folder).filePath(QLatin1String(kFileName)));
        if (file.open(QIODevice::ReadOnly)) content = file.read(kMaxFileSize);
    }
    return {folder, false, std::move(content)};
}

bool writeFile(const QString& folder, const QByteArray& content) {
    if (folder.isEmpty() || !QDir().mkpath(folder)) return false;
    const QString path = QDir(folder).filePath(QLatin1String(kFileName));
    if (folder == applicationFolder()) return saveReplacingLink(path, content);
    return saveWhole(path, content, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace Preferences
