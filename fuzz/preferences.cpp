// The preferences file as the program reads it at start, and read again after the program wrote it.
#include "settings/preferences.h"
#include "fuzzcheck.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using Preferences::Key;
    const QByteArray file(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString authCode;
    bool autoLogin = false;
    QString userName;
    qint32 audio = 0;
    for (const Preferences::Entry& e : Preferences::parse(file)) {
        // A value ends at the line's end or at its second "=".
        FUZZ_CHECK(!e.value.contains(QLatin1Char('\n')) && !e.value.contains(QLatin1Char('\r')));
        FUZZ_CHECK(!e.value.contains(QLatin1Char('=')));
        switch (e.key) {
        case Key::AuthCode:
            authCode = e.value;
            break;
        case Key::AutoLogin:
            autoLogin = Preferences::autoLoginValue(e.value);
            break;
        case Key::UserName:
            userName = e.value;
            break;
        case Key::Audio:
            audio = Preferences::audioValue(e.value);
            break;
        }
    }

    // What the program saves from the values it read, it reads back unchanged.
    const QList<Preferences::Entry> saved =
        Preferences::parse(Preferences::compose(authCode, autoLogin, userName, audio));
    FUZZ_CHECK(saved.size() == 4);
    FUZZ_CHECK(saved[0].key == Key::AuthCode && saved[0].value == authCode);
    FUZZ_CHECK(saved[1].key == Key::AutoLogin && Preferences::autoLoginValue(saved[1].value) == autoLogin);
    FUZZ_CHECK(saved[2].key == Key::UserName && saved[2].value == userName);
    FUZZ_CHECK(saved[3].key == Key::Audio && Preferences::audioValue(saved[3].value) == audio);

    // The display name comes from the service: whatever it holds, it stays on its own line and leaves
    // the other settings as they were.
    const QString name = QString::fromUtf8(file);
    const QList<Preferences::Entry> named =
        Preferences::parse(Preferences::compose(authCode, autoLogin, name, audio));
    FUZZ_CHECK(named.size() == 4);
    FUZZ_CHECK(named[0].key == Key::AuthCode && named[0].value == authCode);
    FUZZ_CHECK(named[2].key == Key::UserName);
    FUZZ_CHECK(named[3].key == Key::Audio && Preferences::audioValue(named[3].value) == audio);
    return 0;
}
