// The floor: a bare Qt Widgets main window of the same size with a one-menu menu bar. Any visible text
// loads the font database, which dominates a Widgets program's start; a window without text would skip it.
#include "firstpaint.h"

#include <QMainWindow>
#include <QMenuBar>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setFixedSize(600, 520);
    window.menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("&Quit"));
    FirstPaint probe(&window);
    window.show();
    return app.exec();
}
