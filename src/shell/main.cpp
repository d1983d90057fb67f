#include "shell/app.h"
#include "shell/orvelle.h"

#include <QImageReader>
#include <QTimer>

int main(int argc, char** argv)
{
    App app(argc, argv);
    Orvelle* window = Orvelle::instance();
    QTimer::singleShot(0, window, [window] { App::openHandling(window); });
    return app.exec();
}
