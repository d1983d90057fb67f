#pragma once

#include "messages/notice.h"
#include "service/formencode.h"
#include "service/listcolumns.h"
#include "service/reply.h"
#include "service/request.h"
#include "service/session.h"
#include "service/views.h"
#include "ui/part.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPoint;
class QTextEdit;
class QTimer;
class QToolButton;
class ListBox;
class PictureCanvas;
class messageSearch;
struct MailboxRow;
class MailboxRowReader;

// The controls of the Messages tab the mailbox runs, made and placed by the window.
struct MailboxControls {
    QComboBox* msgView = nullptr;
    QToolButton* refreshMailbox = nullptr;
    ListBox* mBox = nullptr;
    QToolButton* msgDelete = nullptr;
    QToolButton* launchCalendar = nullptr;
    PictureCanvas* thumbnail = nullptr;
    QToolButton* attachProfile = nullptr;
    QComboBox* attachmentList = nullptr;
    QTextEdit* messageText = nullptr;
    QToolButton* noteAdd = nullptr;
    QToolButton* launchWeb = nullptr;
    QTimer* msgCheck = nullptr;
    QLabel* newMsgInfo = nullptr;
};

// What the mailbox reads and sets of the rest of the window, as it is at each call.
struct MailboxLinks {
    // The member the preview, the history and a reply are about (the window's previewID).
    std::function<QString()> previewID;
    std::function<void(const QString&)> setPreviewID;
    // The member the Members tab shows.
    std::function<QString()> currentMember;
    // The audio preference (alertSoundOf() says what it plays).
    std::function<qint32()> audioAlert;
    // Whether the Messages tab is in front.
    std::function<bool()> messagesInFront;
};

// The mailbox and messages: the views of msgView listed into mBox, the message shown, the buttons for
// what it refers to, the commands on messages and whole mailboxes, message search and the poll for new
// messages every 30 seconds with the unread count.
class MailboxPart : public QObject {
    Q_OBJECT
public:
    MailboxPart(const PartContext& context, const MailboxControls& controls, MailboxLinks links,
                QObject* parent = nullptr);

    // --- state ---
    qint32 unreadMsgs() const { return m_unreadMsgs; }
    void setUnreadMsgs(qint32 value) { m_unreadMsgs = value; }
    const QString& calendarID() const { return m_calendarID; }
    const QPointer<messageSearch>& messageSearchWindow() const { return m_messageSearchWindow; }

    // --- controls ---
    QComboBox* msgView() const { return m_c.msgView; }
    QToolButton* refreshMailbox() const { return m_c.refreshMailbox; }
    ListBox* mBox() const { return m_c.mBox; }
    QToolButton* msgDelete() const { return m_c.msgDelete; }
    QToolButton* launchCalendar() const { return m_c.launchCalendar; }
    PictureCanvas* thumbnail() const { return m_c.thumbnail; }
    QToolButton* attachProfile() const { return m_c.attachProfile; }
    QComboBox* attachmentList() const { return m_c.attachmentList; }
    QTextEdit* messageText() const { return m_c.messageText; }
    QToolButton* noteAdd() const { return m_c.noteAdd; }
    QToolButton* launchWeb() const { return m_c.launchWeb; }
    QTimer* msgCheck() const { return m_c.msgCheck; }
    QLabel* newMsgInfo() const { return m_c.newMsgInfo; }

    // --- operations ---
    void SKEVmsgCheck();
    void mailboxFetch();
    void historyFetch(const QString& memberId);
    // Shows the unread count in newMsgInfo and tells the desktop (unreadCountChanged).
    void updateCounters();
    void updateFolders();
    void doMSGsearch(const QString& words);
    // Polling runs while a member is signed in.
    void startPolling();
    void stopPolling();
    // Empties the list and the message shown, as a sign-in or sign-out starts.
    void clearForSignIn();
    // The purge of inbox and sent box before the program quits; whatever the service answers.
    void purgeBeforeQuit();
    // A message to `addressee` went out: the shown message's row is marked answered when it is from them.
    void replySent(const QString& addressee);
    // The Messages tab came to the front: the selected row's buttons are offered again. Returns the
    // member the selected row is with, none when no row is selected.
    std::optional<QString> tabShown();

    // --- control handlers ---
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
    void msgCheck_Action();

    // --- menu commands ---
    bool _purgeIn_Action();
    bool _purgeSent_Action();
    bool _gotoInbox_Action();
    bool _getHistory_Action();
    bool _getFolders_Action();
    bool _saveReadMessages_Action();
    bool _msgSearch_Action();

    // A deleted or filed message's row leaves no row selected: the list never chooses a neighbour.
    void removeMailboxRow(int row);
    void clearMailbox();
    int mailboxRowById(const QString& messageId) const;
    QString messageIdOf(int row) const;
    // The member number a reply to the row's message goes to.
    QString otherPartyOf(int row) const;
    // The member the row shows: a number, "» " and a number, or "SKEV".
    QString shownMemberOf(int row) const;
    RowStates stateOf(int row) const;

    // What the listings and the poll do with a usable reply once it is in, so they also run on a reply
    // held in memory. view: the entry of msgView the listing is for.
    // Taken by value: a listing moved in is let go entry by entry as its rows go into the list.
    // apart: the list a large reply kept apart (Answer::list), in place of the reply's own.
    void showMailboxListing(QJsonObject reply, MailboxView view,
                            std::optional<ReplyEntries> apart = std::nullopt);
    void showHistoryListing(QJsonObject reply, std::optional<ReplyEntries> apart = std::nullopt);
    void mergeNewMessages(const QJsonArray& msglist);
    // Fills mBox through its batched fill; false when the list was cleared during a yield. `also`: what
    // every row of this listing is besides (starred, in the starred messages).
    bool fillMailbox(const QList<MailboxRow>& rows);
    bool fillMailbox(MailboxRowReader& rows, RowStates also = {});

signals:
    // The member's preview (picture and line) is wanted.
    void previewWanted(const QString& memberId);
    // The member's profile is wanted.
    void profileWanted(const QString& memberId);
    // The line above the message: the preview's, or what an alert from the service is; empty clears it.
    void previewInfoChanged(const QString& text);
    // Whom a reply goes to now; none: no reply can be sent.
    void addresseeChosen(const std::optional<QString>& memberId);
    // The message a reply answers, known once it has been shown.
    void replyContextChanged(const QString& messageId);
    // The Messages tab is wanted in front.
    void messagesTabWanted();
    // The unread count as newMsgInfo now shows it (badges, tray).
    void unreadCountChanged(qint32 unread);
    // A poll found messages not announced before.
    void newMessagesNoticed(const Notice& notice);

private:
    Answer request(Fields fields, const QString& keyError, ReplyUse use = ReplyUse::Usable,
                   const RequestTicket* ticket = nullptr, const char* listKey = nullptr);
    void showMailboxMenu(const QPoint& position);
    void purge(const QString& action, MailboxView view, const QString& keyError);
    void reloadShownView();
    // The list, the message and the picture as before a listing.
    void clearShown();
    // The selected mBox row; the list allows one, and the last in row order wins should there be more.
    int selectedMailboxRow() const;
    const Session& session() const;

    PartContext m_context;
    MailboxControls m_c;
    MailboxLinks m_links;

    qint32 m_unreadMsgs = 0;
    QString m_calendarID;
    // Unread messages the last poll reported: they are not announced again.
    QSet<QString> m_polledIds;
    // Message id of the row last displayed: its row number goes stale when a poll inserts rows.
    QString m_displayedMessageId;
    // The address the link button opens, checked when the message was shown; empty when there is none.
    QUrl m_linkToOpen;
    QPointer<messageSearch> m_messageSearchWindow;
};
