#include "shell/resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QLibrary>

namespace {

std::function<void(const QString&)> g_player;

struct SoundModule {
    void* (*load)(const char*) = nullptr;
    void (*play)(void*) = nullptr;
};

const SoundModule& soundModule()
{
    static const SoundModule module = [] {
        SoundModule m;
        const QString appDir = QCoreApplication::applicationDirPath();
        const QString installed = appDir + QLatin1Char('/') + QLatin1String(ORVELLE_INSTALLED_LIBDIR);
        for (const QString& dir : {appDir, installed, QStringLiteral(ORVELLE_BUILD_LIBDIR)}) {
            QLibrary lib(dir + QLatin1String("/liborvelle_sound"));
            if (!lib.load())
                continue;
            m.load = reinterpret_cast<void* (*)(const char*)>(lib.resolve("orvelle_sound_load"));
            m.play = reinterpret_cast<void (*)(void*)>(lib.resolve("orvelle_sound_play"));
            if (m.load && m.play)
                break;
            m = {};
        }
        return m;
    }();
    return module;
}

} // namespace

namespace Resources {
struct Sound {
    void* effect;
};
} // namespace Resources

namespace Resources {

QString folder()
{
    static QString found;
    if (!found.isEmpty())
        return found;
    const QString appDir = QCoreApplication::applicationDirPath();
    // Beside the program (the build tree, a portable copy), where the install put them, and for the tests
    // and benchmarks built in the build tree, the build tree's copy.
    const QStringList candidates = {appDir + QLatin1String("/resources"),
                                    appDir + QLatin1Char('/') + QLatin1String(ORVELLE_INSTALLED_RESOURCES),
                                    QStringLiteral(ORVELLE_BUILD_RESOURCES)};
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

Sound* sound(const QString& name)
{
    static QHash<QString, Sound*> cache;
    if (const auto it = cache.constFind(name); it != cache.cend())
        return *it;
    Sound* loaded = nullptr;
    const QString path = folder() + QLatin1Char('/') + name;
    if (!folder().isEmpty() && QFileInfo::exists(path) && soundModule().load)
        loaded = new Sound{soundModule().load(QFile::encodeName(path).constData())};
    cache.insert(name, loaded);
    return loaded;
}

void playSound(const QString& name)
{
    if (g_player) {
        g_player(name);
        return;
    }
    if (Sound* s = sound(name))
        soundModule().play(s->effect);
}

void setSoundPlayerForTesting(std::function<void(const QString&)> player) { g_player = std::move(player); }

} // namespace Resources
