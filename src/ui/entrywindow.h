#pragma once

#include <QDialog>
#include <QRect>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

// The small windows that ask for one text (search words, a member number) and hand it to the main
// window: a centred prompt, a field and a default button. Each exists once at a time, closes itself
// after its request has run, and closes on Ctrl+W from any of its controls.
class EntryWindow : public QDialog {
    Q_OBJECT
public:
    struct Layout {
        const char* objectName;
        const char* title;
        const char* prompt;
        QRect promptGeometry;
        const char* fieldName;
        const char* fieldAccessibleName;
        QRect fieldGeometry;
        const char* buttonName;
        const char* buttonCaption;
        QRect buttonGeometry;
        bool whiteBackground;
    };

    EntryWindow(QWidget* main, const Layout& layout, std::function<void(const QString&)> request);

    QLabel* Label1 = nullptr;

protected:
    // Runs the request with the text as typed, then closes the window unless it went during the wait. The
    // button's handler of each window calls it.
    void runRequest();

    QLineEdit* m_field = nullptr;
    QPushButton* m_button = nullptr;

private:
    std::function<void(const QString&)> m_request;
};
