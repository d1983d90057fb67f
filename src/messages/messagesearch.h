#pragma once

#include "shell/entrywindow.h"

class Orvelle;

// Asks for the words to search the member's messages for; the results go into the main window's list.
class messageSearch : public EntryWindow {
    Q_OBJECT
public:
    explicit messageSearch(Orvelle* main);

    QLineEdit* searchReq = nullptr;
    QPushButton* startSearch = nullptr;

    void startSearch_Action() { runRequest(); }
};
