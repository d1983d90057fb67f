#pragma once

#include "ui/entrywindow.h"

class MembersPart;

// Asks for the words to search the members for; the members found go into the Members tab's list.
class searchEntry : public EntryWindow {
    Q_OBJECT
public:
    searchEntry(QWidget* owner, MembersPart& members);

    QLineEdit* searchReq = nullptr;
    QPushButton* startSearch = nullptr;

    // The search runs to its end before the window closes.
    void startSearch_Action() { runRequest(); }
};
