// The program's own start-up path (application object, main window, open handling) up to its first paint.
#include "firstpaint.h"

#include "shell/app.h"
#include "shell/orvelle.h"

int main(int argc, char** argv) {
    App app(argc, argv);
    if (!app.claimInstance()) return 0;
    Orvelle* window = Orvelle::instance();
    FirstPaint probe(window);
    QTimer::singleShot(0, window, [window] { App::openHandling(window); });
    App::afterFirstPaint(window, [window] { window->setUpDesktop(); });
    return app.exec();
}
