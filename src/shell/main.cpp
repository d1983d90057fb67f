#include "shell/app.h"
#include "shell/orvelle.h"

#include <QTimer>

int main(int argc, char** argv)
{
    if (App::printVersion(argc, argv))
        return 0;
    App app(argc, argv);
    if (!app.claimInstance())
        return 0; // the running instance shows its window instead
    Orvelle* window = Orvelle::instance();
    QTimer::singleShot(0, window, [window] { App::openHandling(window); });
    App::afterFirstPaint(window, [window] { window->setUpDesktop(); });
    return app.exec();
}
