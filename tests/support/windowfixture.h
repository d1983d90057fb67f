#pragma once

#include "fakeservice.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <functional>
#include <memory>

class Orvelle;

// A control of `window` by its objectName, the way the layout table and assistive tools find it. Stops the
// test program when there is none: every test after it would fail the same way.
template <class T> T* findControl(const QObject* window, const char* name) {
    T* found = window->findChild<T*>(QLatin1String(name));
    if (!found) qFatal("the window has no %s named %s", T::staticMetaObject.className(), name);
    return found;
}

// Catches what the program hands to the system browser.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.append(url); }
};

// A fresh main window per test against the process-wide fake service, with message boxes, sounds, the
// browser and quitting recorded instead of performed, and the preferences folders in temporary folders.
class WindowFixture {
public:
    WindowFixture();
    ~WindowFixture();

    static FakeService& service();

    Orvelle* window() const { return m_window; }
    Orvelle* make(); // deletes the previous window, resets the service and all recorders
    void destroy();

    QString applicationFolder() const { return m_appDir->path(); }
    QString userFolder() const { return m_userDir->path(); }

    QStringList boxes() const; // message box texts, oldest first
    QStringList sounds() const { return m_sounds; }
    QList<QUrl> openedUrls() const { return m_urls.urls; }
    int quits() const { return m_quits; }

    // The sign-in reply of a member; tests change members of it for their case.
    static QJsonObject loginReply(const QString& key = QStringLiteral("KEY-1"),
                                  const QString& memberId = QStringLiteral("1234"),
                                  const QString& nic = QStringLiteral("Bob"));
    // Scripts this sign-in reply and signs the window in.
    void signIn(const QJsonObject& reply = loginReply());
    // Signs in with a first poll that finds nothing and this inbox; later polls find `laterPolls`.
    void signInWithInbox(const QJsonArray& inbox, const QJsonArray& laterPolls = {});
    // Lists these messages in mBox as a listing reply for the view msgView shows would (the history's
    // listing for the history).
    void listMailbox(const QJsonArray& msglist);
    // Lists again what the last listMailbox listed, with this message after it; the message's row.
    int addToMailbox(const QJsonObject& entry);
    // signIn(), then waits until the window is idle and forgets the sign-in's requests and message boxes,
    // so that a test sees only what it causes. False when the window stays busy.
    bool signInAndClear(const QJsonObject& reply = loginReply());
    // Signs in with this auth code, as the Sign in/out command does, against whatever the service answers.
    void signInWithCode(const QString& code);
    // Signs out, as the Sign in/out command does, when signed in.
    void signOut();

private:
    Orvelle* m_window = nullptr;
    std::unique_ptr<QTemporaryDir> m_appDir;
    std::unique_ptr<QTemporaryDir> m_userDir;
    QStringList m_sounds;
    UrlRecorder m_urls;
    int m_quits = 0;
    QJsonArray m_listed;
};

// main() for a test against another service: `prepare` runs before the application object is made (set
// ORVELLE_API_URL, ORVELLE_WEB_URL and ORVELLE_CA_FILE there) and returns false when the service is not
// there.
int runWindowTestAgainst(int argc, char** argv, QObject* test, const std::function<bool()>& prepare);

// main() for a window test: the fake service runs for the whole process and the program trusts its CA.
int runWindowTest(int argc, char** argv, QObject* test);
#define ORVELLE_WINDOW_TEST_MAIN(TestClass)                                                                  \
    int main(int argc, char** argv) {                                                                        \
        TestClass test;                                                                                      \
        return runWindowTest(argc, argv, &test);                                                             \
    }
