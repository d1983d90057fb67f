// Stands for a sound module that someone else put where the program might look for one: it notes on
// disk that its code ran, when it was loaded and when it was asked to play.
#include <cstdio>
#include <cstdlib>

namespace {

void note(const char* what) {
    const char* marker = std::getenv("ORVELLE_TEST_MARKER");
    if (!marker) return;
    if (std::FILE* f = std::fopen(marker, "a")) {
        std::fputs(what, f);
        std::fclose(f);
    }
}

[[gnu::constructor]] void loaded() {
    note("loaded\n");
}

int g_sound;

} // namespace

extern "C" [[gnu::visibility("default")]] void* orvelle_sound_load(const char*) {
    return &g_sound;
}

extern "C" [[gnu::visibility("default")]] void orvelle_sound_play(void*) {
    note("played\n");
}
