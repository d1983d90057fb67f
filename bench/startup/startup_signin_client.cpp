// The program's start-up path with a stored auth code and automatic sign-in, up to the signed-in window:
// the inbox listed and the member's own preview shown. Prints the number of rows listed and 1 when the
// preview line is there, then ends. bench_startup_inbox starts and times it.
#include "shell/app.h"
#include "shell/orvelle.h"

#include <QLabel>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    App app(argc, argv);
    Orvelle* window = Orvelle::instance();
    QTimer::singleShot(0, window, [window] {
        // The sign-in lists the inbox and shows the own preview before it returns.
        App::openHandling(window);
        window->repaint();
        const auto* preview = window->findChild<QLabel*>(QStringLiteral("previewInfo"));
        std::printf("%d %d\n", window->mBox()->rowCount(), preview && !preview->text().isEmpty());
        std::fflush(stdout);
        std::_Exit(0);
    });
    return app.exec();
}
