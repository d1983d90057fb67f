#include "shell/resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QLibrary>

namespace {

std::function<void(const QString&)> g_player;

struct SoundModule {
    void* (*load)(const char*) = nullptr;
    void (*play)(void*) = nullptr;
};

const SoundModule& soundModule() {
    static const SoundModule module = [] {
        SoundModule m;
        const QString appDir = QCoreApplication::applicationDirPath();
        const QString installed = appDir + QLatin1Char('/') + QLatin1String(ORVELLE_INSTALLED_LIBDIR);
        for (const QString& dir : {appDir, installed, QStringLiteral(ORVELLE_BUILD_LIBDIR)}) {
            QLibrary lib(dir + QLatin1String("/liborvelle_sound"));
            if (!lib.load()) continue;
            m.load = reinterpret_cast<void* (*)(const char*)>(lib.resolve("orvelle_sound_load"));
            m.play = reinterpret_cast<void (*)(void*)>(lib.resolve("orvelle_sound_play"));
            if (m.load && m.play) break;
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

QString folder() {
    static QString found;
    if (!found.isEmpty()) return found;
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

QString highResolutionName(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name + QStringLiteral("@2x") : name.left(dot) + QStringLiteral("@2x") + name.mid(dot);
}

QPixmap picture(const QString& name, qreal devicePixelRatio) {
    static QHash<QPair<QString, qreal>, QPixmap> cache;
    const QPair<QString, qreal> key(name, devicePixelRatio);
    if (const auto it = cache.constFind(key); it != cache.cend()) return *it;
    const QString dir = folder();
    if (dir.isEmpty()) return {};
    QImage image;
    if (devicePixelRatio > 1.0 && image.load(dir + QLatin1Char('/') + highResolutionName(name))) {
        image.setDevicePixelRatio(2.0);
        // Between 1 and 2 the picture is brought to the screen's own pixels once, smoothly, so that it is
        // drawn one to one rather than thinned out by every paint.
        if (devicePixelRatio < 2.0) {
            const QSize logical = image.deviceIndependentSize().toSize();
            image = image.scaled((QSizeF(logical) * devicePixelRatio).toSize(), Qt::IgnoreAspectRatio,
                                 Qt::SmoothTransformation);
            image.setDevicePixelRatio(devicePixelRatio);
        }
    } else if (!image.load(dir + QLatin1Char('/') + name)) {
        return {};
    }
    const QPixmap pix = QPixmap::fromImage(std::move(image));
    if (!pix.isNull()) cache.insert(key, pix);
    return pix;
}

QPixmap picture(const QString& name) {
    return picture(name, qGuiApp ? qGuiApp->devicePixelRatio() : 1.0);
}

QIcon icon(const QString& name) {
    const QPixmap pix = picture(name, 1.0);
    if (pix.isNull()) return {};
    QIcon result(pix);
    // The icon engine picks the pixels for each size and screen; the sharp copy is its choice at 1.5 and 2.
    // A screen of ratio 1 alone never needs it, and start-up does not pay for it there.
    if (qGuiApp && qGuiApp->devicePixelRatio() > 1.0)
        if (const QPixmap sharp = picture(name, 2.0); sharp.devicePixelRatio() == 2.0)
            result.addPixmap(sharp);
    return result;
}

Sound* sound(const QString& name) {
    static QHash<QString, Sound*> cache;
    if (const auto it = cache.constFind(name); it != cache.cend()) return *it;
    Sound* loaded = nullptr;
    const QString path = folder() + QLatin1Char('/') + name;
    if (!folder().isEmpty() && QFileInfo::exists(path) && soundModule().load)
        loaded = new Sound{soundModule().load(QFile::encodeName(path).constData())};
    cache.insert(name, loaded);
    return loaded;
}

void playSound(const QString& name) {
    if (g_player) {
        g_player(name);
        return;
    }
    if (Sound* s = sound(name)) soundModule().play(s->effect);
}

void setSoundPlayerForTesting(std::function<void(const QString&)> player) {
    g_player = std::move(player);
}

} // namespace Resources
