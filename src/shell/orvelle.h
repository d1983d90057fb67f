#pragma once

#include "messages/notice.h"
#include "service/formencode.h"
#include "service/listcolumns.h"
#include "service/reply.h"
#include "service/requestclient.h"
#include "service/session.h"
#include "settings/settingspart.h"
#include "shell/desktop.h"
#include "shell/listbox.h"
#include "shell/widgets.h"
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
class DesktopPart;
class DraftKeeper;
class PictureCanvas;
class BusyIndicator;
class Settings;
class about;
class messageSearch;
class searchEntry;
class profileEntry;
class profileViewer;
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
    const QString& previewID() const { return m_previewID; }
    void setPreviewID(const QString& value) { m_previewID = value; }
    qint32 unreadMsgs() const { return m_unreadMsgs; }
    void setUnreadMsgs(qint32 value) { m_unreadMsgs = value; }
    const QString& calendarID() const { return m_calendarID; }
    const QString& currentMember() const { return m_currentMember; }
    void setCurrentMember(const QString& value) { m_currentMember = value; }
    const QJsonArray& calendarList() const { return m_calendarList; }
    const QString& currentEvent() const { return m_currentEvent; }
    const QString& messageIRT() const { return m_messageIRT; }
    void setMessageIRT(const QString& value) { m_messageIRT = value; }
    QTabWidget* modePanel() const { return m_modePanel; }
    QComboBox* msgView() const { return m_msgView; }
    QToolButton* refreshMailbox() const { return m_refreshMailbox; }
    ListBox* mBox() const { return m_mBox; }
    QToolButton* msgDelete() const { return m_msgDelete; }
    QToolButton* launchCalendar() const { return m_launchCalendar; }
    PictureCanvas* thumbnail() const { return m_thumbnail; }
    QToolButton* attachProfile() const { return m_attachProfile; }
    QComboBox* attachmentList() const { return m_attachmentList; }
    QTextEdit* messageText() const { return m_messageText; }
    ListBox* memberResults() const { return m_memberResults; }
    PictureCanvas* previewPic() const { return m_previewPic; }
    QComboBox* memberView() const { return m_memberView; }
    QLabel* previewInfo() const { return m_previewInfo; }
    QLabel* listInfo() const { return m_listInfo; }
    QToolButton* noteAdd() const { return m_noteAdd; }
    QToolButton* launchWeb() const { return m_launchWeb; }
    ListBox* eventList() const { return m_eventList; }
    QLabel* eventName() const { return m_eventName; }
    QToolButton* refreshCalendar() const { return m_refreshCalendar; }
    QPushButton* calView() const { return m_calView; }
    PictureCanvas* eventCanvas() const { return m_eventCanvas; }
    QLabel* eventTime() const { return m_eventTime; }
    QTimer* msgCheck() const { return m_msgCheck; }
    QLabel* statusInfo() const { return m_statusInfo; }
    QLabel* userInfo() const { return m_userInfo; }
    QTextEdit* composer() const { return m_composer; }
    QPushButton* sendMessage() const { return m_sendMessage; }
    QLabel* newMsgInfo() const { return m_newMsgInfo; }
    BusyIndicator* working() const { return m_working; }
    QTextBrowser* eventDesc() const { return m_eventDesc; }
    const QPointer<messageSearch>& messageSearchWindow() const { return m_messageSearchWindow; }
    const QPointer<searchEntry>& searchEntryWindow() const { return m_searchEntryWindow; }
    const QPointer<profileEntry>& profileEntryWindow() const { return m_profileEntryWindow; }
    const QPointer<profileViewer>& profileViewerWindow() const { return m_profileViewerWindow; }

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
    void SKEVmsgCheck();
    void mailboxFetch();
    void getSKEVpreview(const QString& memberId);
    QDateTime UTCtoDate(qint64 timestamp) const;
    // False when the file could not be written (the caller that answers the member says so).
    bool savePreferences(bool toApplicationFolder);
    void historyFetch(const QString& memberId);
    void updateCounters();
    // The Send button names the member the composer addresses: "Send to " and the number, or "Send"
    // when nobody is addressed.
    void setAddressee(const std::optional<QString>& memberId);
    void getProfile(const QString& memberId);
    void showMemberList(const QString& kind);
    void doSKEVsearch(const QString& words);
    qint32 getTimeOffset(const QJsonObject& server) const;
    void cleanupImages();
    void updateFolders();
    void doMSGsearch(const QString& words);
    void getSKEVcalendar();

    // --- control handlers ---
    void modePanel_Change();
    void msgView_Change();
    void refreshMailbox_Action();
    void mBox_Change();
    void mBox_DoubleClick();
    void launchCalendar_Action();
    void thumbnail_DoubleClick();
    void attachProfile_Action();
    void launchWeb_Action();
    bool mBox_ConstructContextualMenu(QMenu* base, const QPoint& position);
    bool mBox_ContextualMenuAction(QAction* item);
    void msgDelete_Action();
    void noteAdd_Action();
    void sendMessage_Action();
    void memberResults_Change();
    void memberResults_DoubleClick();
    void memberView_Change();
    void previewPic_DoubleClick();
    void eventList_Change();
    void refreshCalendar_Action();
    void calView_Action();
    void msgCheck_Action();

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
    bool _gotoProfile_Action();
    bool _purgeIn_Action();
    bool _purgeSent_Action();
    bool _membersOnline_Action();
    bool _myVisitors_Action();
    bool _gotoInbox_Action();
    bool _getHistory_Action();
    bool _findMembers_Action();
    bool _quitPurge_Action();
    bool _FileQuit_Action();
    bool _autoConnect_Action();
    bool _FileUpload_Action();
    bool _getFolders_Action();
    bool _saveReadMessages_Action();
    bool _msgSearch_Action();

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

    // The composer's draft on disk for the signed-in member.
    DraftKeeper* draftKeeper() const { return m_draftKeeper; }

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
    void setKeyboardOrder();
    void connectControls();
    void showMailboxMenu(const QPoint& position);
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
    DraftKeeper* m_draftKeeper = nullptr;
    // Unread messages the last poll reported: they are not announced again.
    QSet<QString> m_polledIds;
    // The window reset that both sign-in and sign-out start with.
    void clearForSignIn();
    // Set once Quit has run, so the close requests of the ending are let through.
    bool m_quitting = false;

    // Events: whether eventList has ever been given a row; the Events tab fetches the calendar until then.
    bool m_calendarListed = false;
    // Showing an event overtakes the picture requests of the one shown before.
    Generation m_eventShown;
    // Event pictures this run downloaded: the only ones it deletes when they turn out no picture.
    QSet<QString> m_eventPicturesWritten;

public:
    // Rows of mBox, by position (top row 0), with the cells of MailboxColumn and then MailboxValue; the
    // marker given says the row's state. Each returns the new row's position, or the row of that message
    // (-1 when it is not listed).
    int appendMailboxRow(const QStringList& cells, qint64 created);
    int insertMailboxRow(int position, const QStringList& cells, qint64 created);
    // A deleted or filed message's row leaves no row selected: the list never chooses a neighbour.
    void removeMailboxRow(int row) { m_mBox->removeRow(row); }
    void clearMailbox() { m_mBox->clearRows(); }
    int mailboxRowById(const QString& messageId) const { return m_mBox->rowById(messageId); }
    QString messageIdOf(int row) const { return m_mBox->value(row, MailboxValue::MessageId); }
    // The member number a reply to the row's message goes to.
    QString otherPartyOf(int row) const { return m_mBox->value(row, MailboxValue::OtherParty); }
    // The member the row shows: a number, "» " and a number, or "SKEV".
    QString shownMemberOf(int row) const { return m_mBox->cellText(row, MailboxColumn::Member); }
    RowStates stateOf(int row) const { return m_mBox->rowState(row); }

    // messages: listing and polling
    // What the listings and the poll do with a usable reply once it is in, so they also run on a reply
    // held in memory. view: the list index of msgView the listing is for.
    // Taken by value: a listing moved in is let go entry by entry as its rows go into the list.
    // apart: the list a large reply kept apart (Answer::list), in place of the reply's own.
    void showMailboxListing(QJsonObject reply, int view, std::optional<ReplyEntries> apart = std::nullopt);
    void showHistoryListing(QJsonObject reply, std::optional<ReplyEntries> apart = std::nullopt);
    void mergeNewMessages(const QJsonArray& msglist);
    // Fills mBox through its batched fill; false when the list was cleared during a yield. `also`: what
    // every row of this listing is besides (starred, in the starred messages).
    bool fillMailbox(const QList<MailboxRow>& rows);
    bool fillMailbox(MailboxRowReader& rows, RowStates also = {});

private:
    // messages: display and actions
    // The selected mBox row; the list allows one, and the last in row order wins should there be more.
    int selectedMailboxRow() const { return m_mBox->selectedRow(); }
    // Message id of the row last displayed: its row number goes stale when a poll inserts rows.
    QString m_displayedMessageId;
    // The address the link button opens, checked when the message was shown; empty when there is none.
    QUrl m_linkToOpen;

public:
    // members: what a member list and a member search do with a usable reply once it is in, so they also
    // run on a reply held in memory. The title goes up with the rows it names.
    void showMemberListReply(const QJsonObject& reply, const QString& title = QString());
    void showSearchReply(const QJsonObject& reply, const QString& words);

private:
    // Fills memberResults from member entries, one row each, under the title (unless empty); false when
    // it stopped (a key error, shown with keyError).
    bool fillMemberResults(const QJsonArray& entries, const QString& keyError, const QString& title);
    // Brings the Members tab forward from the Messages tab.
    void showMembersTab();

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

    QString m_previewID;
    qint32 m_unreadMsgs = 0;
    QString m_calendarID;
    QString m_currentMember;
    QJsonArray m_calendarList;
    QString m_currentEvent;
    QString m_messageIRT;

    // --- controls, in creation order ---
    QTabWidget* m_modePanel = nullptr;
    QComboBox* m_msgView = nullptr;
    QToolButton* m_refreshMailbox = nullptr;
    ListBox* m_mBox = nullptr;
    QToolButton* m_msgDelete = nullptr;
    QToolButton* m_launchCalendar = nullptr;
    PictureCanvas* m_thumbnail = nullptr;
    QToolButton* m_attachProfile = nullptr;
    QComboBox* m_attachmentList = nullptr;
    QTextEdit* m_messageText = nullptr;
    ListBox* m_memberResults = nullptr;
    PictureCanvas* m_previewPic = nullptr;
    QComboBox* m_memberView = nullptr;
    QLabel* m_previewInfo = nullptr;
    QLabel* m_listInfo = nullptr;
    QToolButton* m_noteAdd = nullptr;
    QToolButton* m_launchWeb = nullptr;
    ListBox* m_eventList = nullptr;
    QLabel* m_eventName = nullptr;
    QToolButton* m_refreshCalendar = nullptr;
    QPushButton* m_calView = nullptr;
    PictureCanvas* m_eventCanvas = nullptr;
    QLabel* m_eventTime = nullptr;
    QTimer* m_msgCheck = nullptr;
    QLabel* m_statusInfo = nullptr;
    QLabel* m_userInfo = nullptr;
    QTextEdit* m_composer = nullptr;
    QPushButton* m_sendMessage = nullptr;
    QLabel* m_newMsgInfo = nullptr;
    BusyIndicator* m_working = nullptr;
    QTextBrowser* m_eventDesc = nullptr;

    QPointer<messageSearch> m_messageSearchWindow;
    QPointer<searchEntry> m_searchEntryWindow;
    QPointer<profileEntry> m_profileEntryWindow;
    QPointer<profileViewer> m_profileViewerWindow;
};
