#pragma once

#include "ui/entrywindow.h"

// Asks for the words to search the member's messages for; the results go into the main window's list.
class messageSearch : public EntryWindow {
    Q_OBJECT
public:
    // search: runs the search for the words typed.
    messageSearch(QWidget* main, std::function<void(const QString&)> search);

    QLineEdit* searchReq = nullptr;
    QPushButton* startSearch = nullptr;

    void startSearch_Action() { runRequest(); }
};
