// The sound player, loaded on the first alert only: the multimedia libraries cost start-up time and
// memory that a session without sounds never needs.
#include <QSoundEffect>
#include <QUrl>

// url: the sound in the program's own resources ("qrc:/...").
extern "C" Q_DECL_EXPORT void* orvelle_sound_load(const char* url) {
    auto* effect = new QSoundEffect;
    effect->setSource(QUrl(QString::fromUtf8(url)));
    return effect;
}

extern "C" Q_DECL_EXPORT void orvelle_sound_play(void* effect) {
    static_cast<QSoundEffect*>(effect)->play();
}
