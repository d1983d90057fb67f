#include "service/endpoints.h"
#include "shell/app.h"
#include "shell/commandline.h"
#include "shell/draftkeeper.h"
#include "shell/endsignals.h"
#include "shell/orvelle.h"

#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    // Help and the version need no display, so they are answered before the application object.
    if (const CommandLine early = CommandLine::read(CommandLine::arguments(argc, argv));
        early.kind == CommandLine::Help || early.kind == CommandLine::Version) {
        std::printf("%s\n", qUtf8Printable(early.text.trimmed()));
        return 0;
    }
    // Before any window: a mistyped service address must not fall back to the built-in hosts unnoticed.
    if (const QStringList problems = Endpoints::baseSettingProblems(); !problems.isEmpty()) {
        for (const QString& line : problems)
            std::fprintf(stderr, "orvelle: %s\n", qUtf8Printable(line));
        return 2;
    }
    App app(argc, argv);
    // The application object has taken out Qt's own options (-platform, -style, ...); what is left is ours.
    const CommandLine command = CommandLine::read(QCoreApplication::arguments());
    if (command.kind == CommandLine::Error) {
        std::fprintf(stderr, "orvelle: %s\nTry 'orvelle --help' for the options.\n",
                     qUtf8Printable(command.text));
        return 2;
    }
    if (!app.claimInstance(command.files))
        return 0; // the running instance shows its window, and takes the files, instead
    Orvelle* window = Orvelle::instance();
    QTimer::singleShot(0, window, [window, files = command.files] {
        // Handed over first: they then wait for the sign-in the open handling makes, as for any sign-in.
        window->openPictureFiles(files);
        App::openHandling(window);
    });
    App::afterFirstPaint(window, [window] { window->setUpDesktop(); });
    // As Quit does, less the sign-out: the pictures and the page file are the member's, and nothing
    // else removes them once the program has gone.
    endOnSignals(window, [window] {
        window->draftKeeper()->saveNow();
        window->cleanupImages();
    });
    return app.exec();
}
