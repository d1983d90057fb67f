#include "messages/draftkeeper.h"
#include "service/endpoints.h"
#include "shell/app.h"
#include "shell/endsignals.h"
#include "shell/orvelle.h"

#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    if (App::printVersion(argc, argv))
        return 0;
    // Before any window: a mistyped service address must not fall back to the built-in hosts unnoticed.
    if (const QStringList problems = Endpoints::baseSettingProblems(); !problems.isEmpty()) {
        for (const QString& line : problems)
            std::fprintf(stderr, "orvelle: %s\n", qUtf8Printable(line));
        return 2;
    }
    App app(argc, argv);
    if (!app.claimInstance())
        return 0; // the running instance shows its window instead
    Orvelle* window = Orvelle::instance();
    QTimer::singleShot(0, window, [window] { App::openHandling(window); });
    App::afterFirstPaint(window, [window] { window->setUpDesktop(); });
    endOnSignals(window, [window] { window->draftKeeper()->saveNow(); });
    return app.exec();
}
