#pragma once

#include <QObject>
#include <functional>

// SIGTERM, SIGINT and SIGHUP (log-out, Ctrl+C, a closed terminal) end the program through its event loop:
// `atEnd` runs on the UI thread, then the loop ends with exit code 0. The handler itself only writes a
// byte to a pipe, the one thing a signal handler may safely do here.
void endOnSignals(QObject* owner, std::function<void()> atEnd);
