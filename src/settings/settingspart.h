#pragma once

#include "ui/part.h"

#include <QObject>
#include <QPointer>
#include <QString>

class Settings;
class about;

// The member's preferences (what the preferences file holds and the portable set-up), the Settings window
// where they are entered and the About window.
class SettingsPart : public QObject {
    Q_OBJECT
public:
    explicit SettingsPart(const PartContext& context);

    const PartContext& context() const { return m_context; }
    bool signedIn() const;
    // Signs in through the window now; returns once the sign-in has ended.
    void signIn() { emit signInWanted(); }

    const QString& authCode() const { return m_authCode; }
    void setAuthCode(const QString& value) { m_authCode = value; }
    bool connectAtStart() const { return m_connectAtStart; }
    void setConnectAtStart(bool value) { m_connectAtStart = value; }
    const QString& userName() const { return m_userName; }
    void setUserName(const QString& value) { m_userName = value; }
    bool portableMode() const { return m_portableMode; }
    void setPortableMode(bool value) { m_portableMode = value; }
    qint32 audioAlert() const { return m_audioAlert; }
    void setAudioAlert(qint32 value) { m_audioAlert = value; }

    // False when the file could not be written (the caller that answers the member says so).
    bool savePreferences(bool toApplicationFolder);

    // The Settings and About windows, each at most once, brought in front.
    void showSettings();
    void showAbout();
    const QPointer<Settings>& settingsWindow() const { return m_settingsWindow; }
    const QPointer<about>& aboutWindow() const { return m_aboutWindow; }

signals:
    // A sign-in is wanted now (signIn); connected directly, so it has run when the emit returns.
    void signInWanted();

private:
    PartContext m_context;
    QString m_authCode;
    bool m_connectAtStart = false;
    QString m_userName;
    bool m_portableMode = false;
    // The audio preference as read, any number kept for writing back; alertSoundOf() says what it plays.
    qint32 m_audioAlert = 0;
    QPointer<Settings> m_settingsWindow;
    QPointer<about> m_aboutWindow;
};
