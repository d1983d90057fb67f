#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

// Runs xdotool (the XDOTOOL the build found) against the test's X display; its output, trimmed.
inline QByteArray xdotool(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(XDOTOOL), args);
    p.waitForFinished(30000);
    return p.readAllStandardOutput().trimmed();
}
