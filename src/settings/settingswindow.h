/*
 * Declares the Settings dialog. Its child widgets are public pointers set once by the constructor,
 * the two actions are plain methods wired to the buttons there, and the filter handles masking of
 * the code field.
 */
#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class SettingsPart;

// Where the member enters the auth code and chooses the alert sound.
class Settings : public QDialog {
    Q_OBJECT
public:
    explicit Settings(SettingsPart& part);

    QLabel* Label2 = nullptr;
    QToolButton* getAuth = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* authCode = nullptr;
    QPushButton* saveAuth = nullptr;
    QLabel* Label3 = nullptr;
    QComboBox* audioAlert = nullptr;

    void saveAuth_Action();
    void getAuth_Action();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SettingsPart& m_part;
};
