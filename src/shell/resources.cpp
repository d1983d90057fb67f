#include "shell/resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QSoundEffect>
#include <QUrl>

namespace {
std::function<void(const QString&)> g_player;
}

namespace Resources {

QString folder()
{
    static QString found;
    if (!found.isEmpty())
        return found;
    const QString appDir = QCoreApplication::applicationDirPath();
    const QStringList candidates = {appDir + QLatin1String("/resources"),
                                    appDir + QLatin1String("/../share/orvelle/resources"),
                                    QStringLiteral(ORVELLE_INSTALLED_RESOURCES), QStringLiteral(ORVELLE_BUILD_RESOURCES)};
    for (const QString& c : candidates) {
        if (QFileInfo::exists(c + QLatin1String("/Orvellethumb2.png"))) {
            found = QDir(c).canonicalPath();
            break;
        }
    }
    return found;
}

QPixmap picture(const QString& name)
{
    static QHash<QString, QPixmap> cache;
    if (const auto it = cache.constFind(name); it != cache.cend())
        return *it;
    const QString dir = folder();
    if (dir.isEmpty())
        return {};
    QPixmap pix(dir + QLatin1Char('/') + name);
    if (!pix.isNull())
        cache.insert(name, pix);
    return pix;
}

QIcon icon(const QString& name)
{
    const QPixmap pix = picture(name);
    return pix.isNull() ? QIcon() : QIcon(pix);
}

QSoundEffect* sound(const QString& name)
{
    static QHash<QString, QSoundEffect*> cache;
    if (const auto it = cache.constFind(name); it != cache.cend())
        return *it;
    QSoundEffect* effect = nullptr;
    const QString dir = folder();
    if (!dir.isEmpty() && QFileInfo::exists(dir + QLatin1Char('/') + name)) {
        effect = new QSoundEffect(QCoreApplication::instance());
        effect->setSource(QUrl::fromLocalFile(dir + QLatin1Char('/') + name));
    }
    cache.insert(name, effect);
    return effect;
}

void playSound(const QString& name)
{
    if (g_player) {
        g_player(name);
        return;
    }
    if (QSoundEffect* effect = sound(name))
        effect->play();
}

void setSoundPlayerForTesting(std::function<void(const QString&)> player) { g_player = std::move(player); }

} // namespace Resources
