// Listing a mailbox view into mBox, the history with one member, the folder entries of msgView and the
// order of rows on a heading click.
#include "messages/mailboxpart.h"
#include "messages/rows.h"
#include "service/reply.h"
#include "service/views.h"
#include "ui/listbox.h"
#include "ui/messagebox.h"
#include "ui/resources.h"
#include "ui/widgets.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QToolButton>

namespace {

const QString kGetFolders = QStringLiteral("Get folders...");

} // namespace

void MailboxPart::mailboxFetch() {
    const MailboxView view = mailboxViewAt(m_c.msgView->currentIndex());
    Fields fields;
    switch (view) {
    case MailboxView::Inbox:
        fields.insert(QStringLiteral("ACTION"), QStringLiteral("inbox"));
        break;
    case MailboxView::Sent:
        fields.insert(QStringLiteral("ACTION"), QStringLiteral("outbox"));
        break;
    case MailboxView::Starred:
        fields.insert(QStringLiteral("ACTION"), QStringLiteral("starmsgs"));
        break;
    case MailboxView::Favourites:
        fields.insert(QStringLiteral("ACTION"), QStringLiteral("favemsgs"));
        break;
    case MailboxView::History:
        // These two are no folders: a folder request without an id means nothing to the service. The
        // history is listed again; search results stay until another view is chosen.
        if (const QString member = m_links.previewID(); !member.isEmpty()) historyFetch(member);
        return;
    case MailboxView::Search:
        return;
    default: {
        const QVariant folderId = m_c.msgView->itemData(viewIndex(view));
        if (view < MailboxView::Inbox || !folderId.isValid()) // "Get folders..." is an entry, not a view
            return;
        fields.insert(QStringLiteral("ACTION"), QStringLiteral("folder"));
        fields.insert(QStringLiteral("ID"), folderId.toString());
        break;
    }
    }
    // A listing whose list another listing took over while it waited brings older rows than the list has.
    const RequestTicket ticket = m_c.mBox->ticket();
    Answer answer =
        request(fields, QStringLiteral("Key error in mailboxFetch"), ReplyUse::Usable, &ticket, "msglist");
    if (answer) showMailboxListing(std::move(answer.reply), view, std::move(answer.list));
}

void MailboxPart::showMailboxListing(QJsonObject reply, MailboxView view, std::optional<ReplyEntries> apart) {
    std::optional<ReplyEntries> msglist = takeList(reply, apart, QStringLiteral("msglist"));
    if (!msglist) {
        MessageBox::show(QStringLiteral("Key error in mailboxFetch"));
        return;
    }
    clearShown();
    // Rows keep the service's order, so no direction is shown either.
    m_c.mBox->resetHeadingOrder();
    if (msglist->isEmpty()) return;
    MailboxRowReader listing(*std::move(msglist), listingViewOf(view), session().memberId,
                             listingDates(session().timeOffset));
    if (!fillMailbox(listing, view == MailboxView::Starred ? RowStates(RowState::Starred) : RowStates()))
        return;
    if (view == MailboxView::Inbox) m_unreadMsgs = listing.unread();
    if (listing.keyError()) {
        MessageBox::show(QStringLiteral("Key error in mailboxFetch"));
        return;
    }
    if (view == MailboxView::Inbox) updateCounters();
}

void MailboxPart::historyFetch(const QString& memberId) {
    Fields fields{{QStringLiteral("ACTION"), QStringLiteral("history")}, {QStringLiteral("ID"), memberId}};
    const RequestTicket ticket = m_c.mBox->ticket();
    Answer answer =
        request(fields, QStringLiteral("Key error in historyFetch"), ReplyUse::Usable, &ticket, "msglist");
    if (answer) showHistoryListing(std::move(answer.reply), std::move(answer.list));
}

void MailboxPart::showHistoryListing(QJsonObject reply, std::optional<ReplyEntries> apart) {
    std::optional<ReplyEntries> msglist = takeList(reply, apart, QStringLiteral("msglist"));
    if (!msglist) {
        MessageBox::show(QStringLiteral("Key error in historyFetch"));
        return;
    }
    if (msglist->isEmpty()) return;
    clearMailbox();
    MailboxRowReader listing = MailboxRowReader::history(*std::move(msglist), session().memberId,
                                                         listingDates(session().timeOffset));
    if (!fillMailbox(listing)) return;
    if (listing.keyError()) MessageBox::show(QStringLiteral("Key error in historyFetch"));
}

void MailboxPart::updateFolders() {
    Fields fields{{QStringLiteral("ACTION"), QStringLiteral("listfolders")}};
    const Answer answer = request(fields, QStringLiteral("Key error in updateFolders"));
    if (!answer) return;
    // Read in full before the popup changes, so a faulty reply leaves the entries (and "Get folders...")
    // as they were.
    const std::optional<QList<Folder>> folders = folderEntries(*answer);
    if (!folders) {
        MessageBox::show(QStringLiteral("Key error in updateFolders"));
        return;
    }
    // Rebuilding would select each first entry on the way; no view is chosen until the caller selects one.
    const QSignalBlocker quiet(m_c.msgView);
    m_c.msgView->clear();
    m_c.msgView->addItems({QStringLiteral("Inbox"), QStringLiteral("Sent"), QStringLiteral("Starred"),
                           QStringLiteral("Favourites"), QStringLiteral("History"),
                           QStringLiteral("Search ...")});
    for (const Folder& folder : *folders)
        m_c.msgView->addItem(folder.name, folder.id);
    m_c.msgView->addItem(kGetFolders);
    m_c.msgView->setCurrentIndex(-1);
}

void MailboxPart::msgView_Change() {
    const int index = m_c.msgView->currentIndex();
    if (index < 0) return;
    const MailboxView view = mailboxViewAt(index);
    switch (view) {
    case MailboxView::Inbox:
        m_c.mBox->setHeadingText(MailboxColumn::Member, QStringLiteral("From"));
        break;
    case MailboxView::Sent:
        m_c.mBox->setHeadingText(MailboxColumn::Member, QStringLiteral("To"));
        break;
    case MailboxView::Starred:
    case MailboxView::Favourites:
    case MailboxView::Search:
        m_c.mBox->setHeadingText(MailboxColumn::Member, QStringLiteral("Member"));
        break;
    case MailboxView::History:
        m_c.mBox->setHeadingText(MailboxColumn::Member, QStringLiteral("Sender"));
        break;
    default:
        if (m_c.msgView->itemText(index) == kGetFolders) {
            updateFolders();
            m_c.msgView->setCurrentIndex(
                viewIndex(MailboxView::Inbox)); // lists the inbox through this handler
            return;
        }
        break;
    }

    clearShown();
    emit previewInfoChanged(QString());
    m_c.attachmentList->hide();
    m_c.attachProfile->hide();
    m_c.launchCalendar->hide();
    m_c.launchWeb->hide();

    switch (view) {
    case MailboxView::History:
        if (const QString member = m_links.previewID(); !member.isEmpty()) {
            historyFetch(member);
            emit previewWanted(member);
        }
        break;
    case MailboxView::Search:
        _msgSearch_Action();
        break;
    default:
        mailboxFetch();
        m_links.setPreviewID(QString());
        break;
    }
}

void MailboxPart::refreshMailbox_Action() {
    mailboxFetch();
}

// The inbox is listed afresh also while "Inbox" is chosen already: the list may hold search results
// or be out of date.
bool MailboxPart::_gotoInbox_Action() {
    emit messagesTabWanted();
    if (mailboxViewAt(m_c.msgView->currentIndex()) == MailboxView::Inbox)
        msgView_Change();
    else
        m_c.msgView->setCurrentIndex(viewIndex(MailboxView::Inbox));
    return true;
}

bool MailboxPart::_getFolders_Action() {
    updateFolders();
    m_c.msgView->setCurrentIndex(viewIndex(MailboxView::Inbox));
    return true;
}
