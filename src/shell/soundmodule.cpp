// The sound player, loaded on the first alert only: the multimedia libraries cost start-up time and
// memory that a session without sounds never needs.
#include <QSoundEffect>
#include <QUrl>

extern "C" Q_DECL_EXPORT void* orvelle_sound_load(const char* path) {
    auto* effect = new QSoundEffect;
    effect->setSource(QUrl::fromLocalFile(QString::fromUtf8(path)));
    return effect;
}

extern "C" Q_DECL_EXPORT void orvelle_sound_play(void* effect) {
    static_cast<QSoundEffect*>(effect)->play();
}
