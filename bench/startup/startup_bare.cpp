// The floor: a bare Qt Widgets window of the same size.
#include "firstpaint.h"

#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setFixedSize(600, 520);
    FirstPaint probe(&window);
    window.show();
    return app.exec();
}
