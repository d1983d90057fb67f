#pragma once

class QLabel;
class QWidget;
class RequestClient;

// What every part of the main window is given when it is made.
struct PartContext {
    RequestClient& client; // every service request goes through it
    QLabel* statusLine;    // the window's status line (statusInfo)
    QWidget* window;       // the main window: owner of the part's auxiliary windows and message boxes
};
