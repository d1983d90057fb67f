#pragma once

#include "ui/entrywindow.h"

class MembersPart;

// Asks for a member number and opens that member's profile.
class profileEntry : public EntryWindow {
    Q_OBJECT
public:
    profileEntry(QWidget* owner, MembersPart& members);

    QLineEdit* profileReq = nullptr;
    QPushButton* getProfile = nullptr;

    // The number goes as typed, neither trimmed nor checked: the service answers for it.
    void getProfile_Action() { runRequest(); }
};
