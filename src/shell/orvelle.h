#pragma once

#include "events/calendarpart.h"
#include "members/memberspart.h"
#include "messages/mailboxpart.h"
#include "messages/notice.h"
#include "service/formencode.h"
#include "service/listcolumns.h"
#include "service/reply.h"
#include "service/requestclient.h"
#include "service/session.h"
#include "settings/settingspart.h"
#include "shell/composerpart.h"
#include "shell/desktop.h"
#include "ui/listbox.h"
#include "ui/part.h"
#include "ui/widgets.h"
#include "upload/uploadpart.h"

#include <QComboBox>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <functional>
#include <optional>

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QSystemTrayIcon;
class DraftKeeper;
class PictureCanvas;
class BusyIndicator;
class Settings;
class about;
class messageSearch;
class uploader;
struct MailboxRow;
class MailboxRowReader;

// The main window. It exists once for the whole run, owns the state of the signed-in member, every
// control and every service operation.
class Orvelle : public QMainWindow {
    Q_OBJECT
public:
    explicit Orvelle(QWidget* parent = nullptr);
    ~Orvelle() override;

    // The single main window, made on first reference.
    static Orvelle* instance();
    static Orvelle* existing();

    // --- properties: the member's state and the service session ---
    // Named as the window's properties; the controls below are reached by their names too.
    const Session& session() const { return m_session; }
    const QString& authKey() const { return m_authKey; }
    void setAuthKey(const QString& value) { m_authKey = value; }
    bool SKEVconnected() const { return m_SKEVconnected; }
    void setSKEVconnected(bool value) { m_SKEVconnected = value; }
    qint32 timeOffset() const { return m_timeOffset; }
    void setTimeOffset(qint32 value) { m_timeOffset = value; }
    const QString& SKEVmemberid() const { return m_SKEVmemberid; }
    void setSKEVmemberid(const QString& value) { m_SKEVmemberid = value; }
    QTabWidget* modePanel() const { return m_modePanel; }
    QLabel* statusInfo() const { return m_statusInfo; }
    QLabel* userInfo() const { return m_userInfo; }
    BusyIndicator* working() const { return m_working; }

    // --- members part: member lists, previews and profiles ---
    const QString& previewID() const { return m_members->previewID(); }
    void setPreviewID(const QString& value) { m_members->setPreviewID(value); }
    const QString& currentMember() const { return m_members->currentMember(); }
    void setCurrentMember(const QString& value) { m_members->setCurrentMember(value); }
    ListBox* memberResults() const { return m_members->memberResults(); }
    PictureCanvas* previewPic() const { return m_members->previewPic(); }
    QComboBox* memberView() const { return m_members->memberView(); }
    QLabel* previewInfo() const { return m_members->previewInfo(); }
    QLabel* listInfo() const { return m_members->listInfo(); }
    const QPointer<searchEntry>& searchEntryWindow() const { return m_members->searchEntryWindow(); }
    const QPointer<profileEntry>& profileEntryWindow() const { return m_members->profileEntryWindow(); }
    const QPointer<profileViewer>& profileViewerWindow() const { return m_members->profileViewerWindow(); }
    void getSKEVpreview(const QString& memberId) { m_members->getSKEVpreview(memberId); }
    void getProfile(const QString& memberId) { m_members->getProfile(memberId); }
    void showMemberList(const QString& kind) { m_members->showMemberList(kind); }
    void doSKEVsearch(const QString& words) { m_members->doSKEVsearch(words); }
    void cleanupImages() { m_members->cleanupImages(); }
    void showMemberListReply(const QJsonObject& reply, const QString& title = QString()) {
        m_members->showMemberListReply(reply, title);
    }
    void showSearchReply(const QJsonObject& reply, const QString& words) {
        m_members->showSearchReply(reply, words);
    }
    void memberResults_Change() { m_members->memberResults_Change(); }
    void memberResults_DoubleClick() { m_members->memberResults_DoubleClick(); }
    void memberView_Change() { m_members->memberView_Change(); }
    void previewPic_DoubleClick() { m_members->previewPic_DoubleClick(); }
    bool _gotoProfile_Action() { return m_members->_gotoProfile_Action(); }
    bool _membersOnline_Action() { return m_members->_membersOnline_Action(); }
    bool _myVisitors_Action() { return m_members->_myVisitors_Action(); }
    bool _findMembers_Action() { return m_members->_findMembers_Action(); }

    // --- calendar part: the events calendar ---
    const QJsonArray& calendarList() const { return m_calendar->calendarList(); }
    const QString& currentEvent() const { return m_calendar->currentEvent(); }
    ListBox* eventList() const { return m_calendar->eventList(); }
    QLabel* eventName() const { return m_calendar->eventName(); }
    QToolButton* refreshCalendar() const { return m_calendar->refreshCalendar(); }
    QPushButton* calView() const { return m_calendar->calView(); }
    PictureCanvas* eventCanvas() const { return m_calendar->eventCanvas(); }
    QLabel* eventTime() const { return m_calendar->eventTime(); }
    QTextBrowser* eventDesc() const { return m_calendar->eventDesc(); }
    void getSKEVcalendar() { m_calendar->getSKEVcalendar(); }
    void eventList_Change() { m_calendar->eventList_Change(); }
    void refreshCalendar_Action() { m_calendar->refreshCalendar_Action(); }
    void calView_Action() { m_calendar->calView_Action(); }

    // --- operations ---
    // Signs out when signed in, else signs in; true when signed in afterwards. The outcome is kept in
    // SKEVconnected either way.
    bool SKEVlogin();
    // The two halves of SKEVlogin. signIn returns false after a key error, which leaves the member signed
    // out, except in a re-sign-in of the request envelope: the request that asked for it decides.
    bool signIn();
    bool signOut();
    // The request client every operation goes through (it owns the session).
    RequestClient& client() { return m_client; }
    // The request envelope and the request step, as the client has them.
    QJsonObject callSKEVapi(Fields& fields) { return m_client.callSKEVapi(fields); }
    Answer request(Fields fields, const QString& keyError, ReplyUse use = ReplyUse::Usable,
                   const RequestTicket* ticket = nullptr, const char* listKey = nullptr) {
        return m_client.request(std::move(fields), keyError, use, ticket, listKey);
    }
    QDateTime UTCtoDate(qint64 timestamp) const;
    // False when the file could not be written (the caller that answers the member says so).
    bool savePreferences(bool toApplicationFolder);
    qint32 getTimeOffset(const QJsonObject& server) const;

    // --- control handlers ---
    void modePanel_Change();

    // --- mailbox and messages: MailboxPart ---
    MailboxPart* mailbox() const { return m_mailbox; }
    qint32 unreadMsgs() const { return m_mailbox->unreadMsgs(); }
    void setUnreadMsgs(qint32 value) { m_mailbox->setUnreadMsgs(value); }
    const QString& calendarID() const { return m_mailbox->calendarID(); }
    QComboBox* msgView() const { return m_mailbox->msgView(); }
    QToolButton* refreshMailbox() const { return m_mailbox->refreshMailbox(); }
    ListBox* mBox() const { return m_mailbox->mBox(); }
    QToolButton* msgDelete() const { return m_mailbox->msgDelete(); }
    QToolButton* launchCalendar() const { return m_mailbox->launchCalendar(); }
    PictureCanvas* thumbnail() const { return m_mailbox->thumbnail(); }
    QToolButton* attachProfile() const { return m_mailbox->attachProfile(); }
    QComboBox* attachmentList() const { return m_mailbox->attachmentList(); }
    QTextEdit* messageText() const { return m_mailbox->messageText(); }
    QToolButton* noteAdd() const { return m_mailbox->noteAdd(); }
    QToolButton* launchWeb() const { return m_mailbox->launchWeb(); }
    QTimer* msgCheck() const { return m_mailbox->msgCheck(); }
    QLabel* newMsgInfo() const { return m_mailbox->newMsgInfo(); }
    const QPointer<messageSearch>& messageSearchWindow() const { return m_mailbox->messageSearchWindow(); }
    void SKEVmsgCheck() { m_mailbox->SKEVmsgCheck(); }
    void mailboxFetch() { m_mailbox->mailboxFetch(); }
    void historyFetch(const QString& memberId) { m_mailbox->historyFetch(memberId); }
    void updateCounters() { m_mailbox->updateCounters(); }
    void updateFolders() { m_mailbox->updateFolders(); }
    void doMSGsearch(const QString& words) { m_mailbox->doMSGsearch(words); }
    void msgView_Change() { m_mailbox->msgView_Change(); }
    void refreshMailbox_Action() { m_mailbox->refreshMailbox_Action(); }
    void mBox_Change() { m_mailbox->mBox_Change(); }
    void mBox_DoubleClick() { m_mailbox->mBox_DoubleClick(); }
    void launchCalendar_Action() { m_mailbox->launchCalendar_Action(); }
    void thumbnail_DoubleClick() { m_mailbox->thumbnail_DoubleClick(); }
    void attachProfile_Action() { m_mailbox->attachProfile_Action(); }
    void launchWeb_Action() { m_mailbox->launchWeb_Action(); }
    bool mBox_ConstructContextualMenu(QMenu* base, const QPoint& position) {
        return m_mailbox->mBox_ConstructContextualMenu(base, position);
    }
    bool mBox_ContextualMenuAction(QAction* item) { return m_mailbox->mBox_ContextualMenuAction(item); }
    void msgDelete_Action() { m_mailbox->msgDelete_Action(); }
    void noteAdd_Action() { m_mailbox->noteAdd_Action(); }
    void msgCheck_Action() { m_mailbox->msgCheck_Action(); }
    bool _purgeIn_Action() { return m_mailbox->_purgeIn_Action(); }
    bool _purgeSent_Action() { return m_mailbox->_purgeSent_Action(); }
    bool _gotoInbox_Action() { return m_mailbox->_gotoInbox_Action(); }
    bool _getHistory_Action() { return m_mailbox->_getHistory_Action(); }
    bool _getFolders_Action() { return m_mailbox->_getFolders_Action(); }
    bool _saveReadMessages_Action() { return m_mailbox->_saveReadMessages_Action(); }
    bool _msgSearch_Action() { return m_mailbox->_msgSearch_Action(); }
    void removeMailboxRow(int row) { m_mailbox->removeMailboxRow(row); }
    void clearMailbox() { m_mailbox->clearMailbox(); }
    int mailboxRowById(const QString& messageId) const { return m_mailbox->mailboxRowById(messageId); }
    QString messageIdOf(int row) const { return m_mailbox->messageIdOf(row); }
    QString otherPartyOf(int row) const { return m_mailbox->otherPartyOf(row); }
    QString shownMemberOf(int row) const { return m_mailbox->shownMemberOf(row); }
    RowStates stateOf(int row) const { return m_mailbox->stateOf(row); }
    void showMailboxListing(QJsonObject reply, MailboxView view,
                            std::optional<ReplyEntries> apart = std::nullopt) {
        m_mailbox->showMailboxListing(std::move(reply), view, std::move(apart));
    }
    void showHistoryListing(QJsonObject reply, std::optional<ReplyEntries> apart = std::nullopt) {
        m_mailbox->showHistoryListing(std::move(reply), std::move(apart));
    }
    void mergeNewMessages(const QJsonArray& msglist) { m_mailbox->mergeNewMessages(msglist); }
    bool fillMailbox(const QList<MailboxRow>& rows) { return m_mailbox->fillMailbox(rows); }
    bool fillMailbox(MailboxRowReader& rows, RowStates also = {}) {
        return m_mailbox->fillMailbox(rows, also);
    }

    // --- menu bar ---
    QAction* menuItem(const QString& itemName) const;
    QMenu* menu(const QString& itemName) const;
    QMenu* FileMenu() const { return menu(QStringLiteral("FileMenu")); }
    QMenu* EditMenu() const { return menu(QStringLiteral("EditMenu")); }
    QMenu* membersMenu() const { return menu(QStringLiteral("membersMenu")); }
    QMenu* usersMenu() const { return menu(QStringLiteral("usersMenu")); }
    QAction* login() const { return menuItem(QStringLiteral("login")); }
    QAction* autoConnect() const { return menuItem(QStringLiteral("autoConnect")); }
    // The key of a menu item as this platform names it ("Ctrl+U"), for texts that tell the member.
    QString keyName(const QString& itemName) const;
    void appendUserNameItem(const QString& name);

    bool _prefsMenu_Action();
    bool _login_Action();
    bool _aboutMenu_Action();
    bool _quitPurge_Action();
    bool _FileQuit_Action();
    bool _autoConnect_Action();
    bool _FileUpload_Action();

    // Auxiliary windows, each at most once.
    // Shows the window held in slot in front, making it first when it is not open. A newly made window
    // with an open event (Open) runs it once it is on the screen, so that what it waits for is seen.
    template <class W> void showAuxiliary(QPointer<W>& slot) {
        ::showAuxiliary(slot, [this] { return new W(this); });
    }

    // --- desktop part: tray icon, notifications, the unread count on the icons, raising ---
    void bringToFront() { m_desktop->bringToFront(); }
    // A close request on the window calls this first.
    bool hideToTray() { return m_desktop->hideToTray(); }
    void setUpDesktop() { m_desktop->setUpDesktop(); }
    void installTray() { m_desktop->installTray(); }
    QSystemTrayIcon* trayIcon() const { return m_desktop->trayIcon(); }

    // --- settings part: the member's preferences, the Settings and About windows ---
    const QString& authCode() const { return m_settings->authCode(); }
    void setAuthCode(const QString& value) { m_settings->setAuthCode(value); }
    bool connectAtStart() const { return m_settings->connectAtStart(); }
    void setConnectAtStart(bool value) { m_settings->setConnectAtStart(value); }
    const QString& userName() const { return m_settings->userName(); }
    void setUserName(const QString& value) { m_settings->setUserName(value); }
    bool portableMode() const { return m_settings->portableMode(); }
    void setPortableMode(bool value) { m_settings->setPortableMode(value); }
    qint32 audioAlert() const { return m_settings->audioAlert(); }
    void setAudioAlert(qint32 value) { m_settings->setAudioAlert(value); }
    const QPointer<Settings>& settingsWindow() const { return m_settings->settingsWindow(); }
    const QPointer<about>& aboutWindow() const { return m_settings->aboutWindow(); }

    // --- upload part: the upload window, and pictures handed to the program by its command line ("Open
    // with Orvelle") or a later start ---
    const QPointer<uploader>& uploaderWindow() const { return m_upload->uploaderWindow(); }
    void openPictureFiles(const QStringList& paths) { m_upload->openPictureFiles(paths); }
    // Called as every sign-in ends, whatever its outcome.
    void signInEnded() { m_upload->signInEnded(); }

    // --- composer and drafts (ComposerPart) ---
    QTextEdit* composer() const { return m_composerPart->composer(); }
    QPushButton* sendMessage() const { return m_composerPart->sendMessage(); }
    const QString& messageIRT() const { return m_composerPart->messageIRT(); }
    void setMessageIRT(const QString& value) { m_composerPart->setMessageIRT(value); }
    void setAddressee(const std::optional<QString>& memberId) { m_composerPart->setAddressee(memberId); }
    void sendMessage_Action() { m_composerPart->sendMessage_Action(); }
    // The composer's draft on disk for the signed-in member.
    DraftKeeper* draftKeeper() const { return m_composerPart->draftKeeper(); }

    // Ends the program; tests replace it so the test process survives a quit command.
    static void setQuitHandlerForTesting(std::function<void()> handler);

signals:
    // The unread count changed (updateCounters).
    void unreadMsgsChanged(qint32 count);
    // A poll found messages the member has not been told of.
    void newMessagesNoticed(const Notice& notice);

protected:
    void closeEvent(QCloseEvent* event) override;
    // Return presses the default button, sendMessage, when the focused control does not take it itself.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildControls();
    void makeMailboxPart(const MailboxControls& controls);
    void setKeyboardOrder();
    void connectControls();
    void buildMenuBar();
    void addMenuHandlers();
    void quitProgram();
    void editCommand(const char* slot);

    // Makes the desktop, settings and upload parts and wires them to the window.
    void makeDesktopParts();

    QMenuBar* m_menuBar = nullptr;
    DesktopPart* m_desktop = nullptr;
    SettingsPart* m_settings = nullptr;
    UploadPart* m_upload = nullptr;
    ComposerPart* m_composerPart = nullptr;
    // The mailbox and messages.
    MailboxPart* m_mailbox = nullptr;
    // The window reset that both sign-in and sign-out start with.
    void clearForSignIn();
    // Set once Quit has run, so the close requests of the ending are let through.
    bool m_quitting = false;

public:
private:
private:
    // --- state ---
    // The sign-in key, the member's number, the time offset and the signed-in state are the session's;
    // the window's properties of those names are the session's fields.
    RequestClient m_client;
    Session& m_session = m_client.session();
    QString& m_authKey = m_session.key;
    bool& m_SKEVconnected = m_session.signedIn;
    qint32& m_timeOffset = m_session.timeOffset;
    QString& m_SKEVmemberid = m_session.memberId;

    // --- controls, in creation order ---
    QTabWidget* m_modePanel = nullptr;
    QLabel* m_statusInfo = nullptr;
    QLabel* m_userInfo = nullptr;
    BusyIndicator* m_working = nullptr;

    MembersPart* m_members = nullptr;
    CalendarPart* m_calendar = nullptr;
};
