#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class Orvelle;

// Asks for the words to search the member's messages for; the results go into the main window's list.
class messageSearch : public QDialog {
    Q_OBJECT
public:
    explicit messageSearch(Orvelle* main);

    QLabel* Label1 = nullptr;
    QLineEdit* searchReq = nullptr;
    QPushButton* startSearch = nullptr;

    void startSearch_Action();

private:
    Orvelle* m_main;
};
