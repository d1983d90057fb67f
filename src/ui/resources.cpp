#include "ui/resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QIcon>
#include <QImage>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::function<void(const QString&)> g_player;

struct SoundModule {
    void* (*load)(const char*) = nullptr;
    void (*play)(void*) = nullptr;
};

// Whoever may replace the module runs code as the member at the next alert: only root and the member
// may own it or its folder, and nobody else may write to either.
bool trustedOwnerAndMode(const struct stat& st) {
    return (st.st_uid == 0 || st.st_uid == ::geteuid()) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The module in a folder, opened and checked as one file, and loaded from that open file, so nothing can
// be put in its place between the check and the load. Null when it is missing or not to be trusted.
void* openTrustedModule(const QString& folder) {
    const QByteArray dir = QFile::encodeName(folder);
    struct stat st {};
    if (::stat(dir.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || !trustedOwnerAndMode(st)) return nullptr;
    const QByteArray file = dir + "/liborvelle_sound.so";
    const int fd = ::open(file.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return nullptr;
    void* handle = nullptr;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && trustedOwnerAndMode(st))
        handle = ::dlopen(("/proc/self/fd/" + QByteArray::number(fd)).constData(), RTLD_NOW | RTLD_LOCAL);
    ::close(fd);
    return handle;
}

const SoundModule& soundModule() {
    static const SoundModule module = [] {
        SoundModule m;
        // Where the install puts it, relative to the program; beside the program in the build tree.
        const QString appDir = QCoreApplication::applicationDirPath();
        for (const QString& dir :
             {QDir::cleanPath(appDir + QLatin1Char('/') + QLatin1String(ORVELLE_INSTALLED_LIBDIR)), appDir}) {
            void* handle = openTrustedModule(dir);
            if (!handle) continue;
            m.load = reinterpret_cast<void* (*)(const char*)>(::dlsym(handle, "orvelle_sound_load"));
            m.play = reinterpret_cast<void (*)(void*)>(::dlsym(handle, "orvelle_sound_play"));
            if (m.load && m.play) break;
            ::dlclose(handle);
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
    return QStringLiteral(":/orvelle");
}

QString installedIconFile() {
    const QString file = QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                                         QLatin1String(ORVELLE_INSTALLED_ICON));
    return QFileInfo::exists(file) ? file : QString();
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
    if (QFileInfo::exists(path) && soundModule().load)
        loaded = new Sound{soundModule().load((QStringLiteral("qrc") + path).toUtf8().constData())};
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
