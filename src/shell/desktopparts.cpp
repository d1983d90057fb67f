// The desktop, settings and upload parts of the main window, and the window's operations they carry.
#include "shell/orvelle.h"

void Orvelle::makeDesktopParts() {
    const PartContext context{m_client, m_statusInfo, this};

    m_desktop = new DesktopPart(context);
    connect(this, &Orvelle::unreadMsgsChanged, m_desktop, &DesktopPart::showUnread);
    connect(this, &Orvelle::newMessagesNoticed, m_desktop, &DesktopPart::notify);
    connect(m_desktop, &DesktopPart::checkWanted, this, &Orvelle::SKEVmsgCheck);
    connect(m_desktop, &DesktopPart::quitWanted, this, [this] { _FileQuit_Action(); });
    connect(m_desktop, &DesktopPart::inboxWanted, this, [this] { _gotoInbox_Action(); });

    m_settings = new SettingsPart(context);
    connect(m_settings, &SettingsPart::signInWanted, this, [this] { signIn(); });

    m_upload = new UploadPart(context);
}

bool Orvelle::savePreferences(bool toApplicationFolder) {
    return m_settings->savePreferences(toApplicationFolder);
}

bool Orvelle::_prefsMenu_Action() {
    m_settings->showSettings();
    return true;
}

bool Orvelle::_aboutMenu_Action() {
    m_settings->showAbout();
    return true;
}

bool Orvelle::_FileUpload_Action() {
    m_upload->showUploader();
    return true;
}
