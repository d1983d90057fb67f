#pragma once

#include <QApplication>
#include <QStringList>
#include <functional>

class Orvelle;
class QWidget;
class SingleInstance;

// The application object. It holds no state of the member's; it runs the open handling once the event
// loop starts and keeps the program to one instance.
class App : public QApplication {
    Q_OBJECT
public:
    App(int& argc, char** argv);

    // True when this process is the program's instance for its preferences folder. False when one was
    // already running: it has been asked to show its window and handed `files`, and this start should end.
    bool claimInstance(const QStringList& files = {});

    // Reads the preferences file into the window and signs in or opens Settings.
    static void openHandling(Orvelle* window);

    // Runs `work` once `window` has been painted for the first time, so it does not delay the window.
    static void afterFirstPaint(QWidget* window, std::function<void()> work);

private:
    SingleInstance* m_instance = nullptr;
};
