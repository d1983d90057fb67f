#pragma once

#include <functional>

class QObject;
class QWidget;

// Runs `act` on the window with its own event loop that the next call opens: a message box, a dialog or a
// popup menu. Call it just before that call. Once `act` returns the window is closed if it is still open,
// also when a failed QVERIFY or QCOMPARE returned early from `act`, so the loop always ends and a failing
// test fails at once instead of hanging until ctest's time limit. The test fails when no such window opens.
void actInModal(QObject* context, std::function<void(QWidget* modal)> act);
