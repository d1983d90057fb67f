#include "service/endpoints.h"
#include "shell/app.h"
#include "shell/orvelle.h"

#include <QImageReader>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    // Before any window: a mistyped service address must not fall back to the built-in hosts unnoticed.
    if (const QStringList problems = Endpoints::baseSettingProblems(); !problems.isEmpty()) {
        for (const QString& line : problems)
            std::fprintf(stderr, "orvelle: %s\n", qUtf8Printable(line));
        return 2;
    }
    App app(argc, argv);
    Orvelle* window = Orvelle::instance();
    QTimer::singleShot(0, window, [window] { App::openHandling(window); });
    return app.exec();
}
