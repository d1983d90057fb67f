#pragma once

#include <QApplication>

class Orvelle;

// The application object. It holds no state; it runs the open handling once the event loop starts.
class App : public QApplication {
    Q_OBJECT
public:
    App(int& argc, char** argv);

    // Reads the preferences file into the window and signs in or opens Settings.
    static void openHandling(Orvelle* window);
};
