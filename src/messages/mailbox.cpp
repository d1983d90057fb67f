// Listing a mailbox view into mBox, the history with one member, the folder entries of msgView and the
// order of rows on a heading click.
#include "messages/rows.h"
#include "service/reply.h"
#include "service/views.h"
#include "shell/messagebox.h"
#include "shell/orvelle.h"
#include "shell/resources.h"
#include "shell/widgets.h"

#include <QHeaderView>
#include <QLabel>
#include <QSignalBlocker>

namespace {

const QString kGetFolders = QStringLiteral("Get folders...");

} // namespace

void Orvelle::mailboxFetch() {
    const int view = m_msgView->currentIndex();
    Fields fields;
    switch (view) {
    case InboxView:
        fields.insert(QStringLiteral("ACTION"), QStringLiteral("inbox"));
        break;
    case SentView:
        fields.insert(QStringLiteral("ACTION"), QStringLiteral("outbox"));
        break;
    case StarredView:
        fields.insert(QStringLiteral("ACTION"), QStringLiteral("starmsgs"));
        break;
    case FavouritesView:
        fields.insert(QStringLiteral("ACTION"), QStringLiteral("favemsgs"));
        break;
    case HistoryView:
        // These two are no folders: a folder request without an id means nothing to the service. The
        // history is listed again; search results stay until another view is chosen.
        if (!previewID().isEmpty()) historyFetch(previewID());
        return;
    case SearchView:
        return;
    default: {
        const QVariant folderId = m_msgView->itemData(view);
        if (view < 0 || !folderId.isValid()) // "Get folders..." is an entry, not a view
            return;
        fields.insert(QStringLiteral("ACTION"), QStringLiteral("folder"));
        fields.insert(QStringLiteral("ID"), folderId.toString());
        break;
    }
    }
    // A listing whose list another listing took over while it waited brings older rows than the list has.
    const RequestTicket ticket = m_mBox->ticket();
    Answer answer =
        request(fields, QStringLiteral("Key error in mailboxFetch"), ReplyUse::Usable, &ticket, "msglist");
    if (answer) showMailboxListing(std::move(answer.reply), view, std::move(answer.list));
}

void Orvelle::showMailboxListing(QJsonObject reply, int view, std::optional<ReplyEntries> apart) {
    std::optional<ReplyEntries> msglist = takeList(reply, apart, QStringLiteral("msglist"));
    if (!msglist) {
        MessageBox::show(QStringLiteral("Key error in mailboxFetch"));
        return;
    }
    clearMailbox();
    m_messageText->clear();
    m_thumbnail->setBackdrop(Resources::picture(QStringLiteral("Orvellethumb2.png")));
    // Rows keep the service's order, so no direction is shown either.
    m_mBox->resetHeadingOrder();
    if (msglist->isEmpty()) return;
    MailboxRowReader listing(*std::move(msglist), listingViewOf(view), m_SKEVmemberid,
                             listingDates(m_timeOffset));
    if (!fillMailbox(listing, view == StarredView ? RowStates(RowState::Starred) : RowStates())) return;
    if (view == InboxView) m_unreadMsgs = listing.unread();
    if (listing.keyError()) {
        MessageBox::show(QStringLiteral("Key error in mailboxFetch"));
        return;
    }
    if (view == InboxView) updateCounters();
}

void Orvelle::historyFetch(const QString& memberId) {
    Fields fields{{QStringLiteral("ACTION"), QStringLiteral("history")}, {QStringLiteral("ID"), memberId}};
    const RequestTicket ticket = m_mBox->ticket();
    Answer answer =
        request(fields, QStringLiteral("Key error in historyFetch"), ReplyUse::Usable, &ticket, "msglist");
    if (answer) showHistoryListing(std::move(answer.reply), std::move(answer.list));
}

void Orvelle::showHistoryListing(QJsonObject reply, std::optional<ReplyEntries> apart) {
    std::optional<ReplyEntries> msglist = takeList(reply, apart, QStringLiteral("msglist"));
    if (!msglist) {
        MessageBox::show(QStringLiteral("Key error in historyFetch"));
        return;
    }
    if (msglist->isEmpty()) return;
    clearMailbox();
    MailboxRowReader listing =
        MailboxRowReader::history(*std::move(msglist), m_SKEVmemberid, listingDates(m_timeOffset));
    if (!fillMailbox(listing)) return;
    if (listing.keyError()) MessageBox::show(QStringLiteral("Key error in historyFetch"));
}

void Orvelle::updateFolders() {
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
    const QSignalBlocker quiet(m_msgView);
    m_msgView->clear();
    m_msgView->addItems({QStringLiteral("Inbox"), QStringLiteral("Sent"), QStringLiteral("Starred"),
                         QStringLiteral("Favourites"), QStringLiteral("History"),
                         QStringLiteral("Search ...")});
    for (const Folder& folder : *folders)
        m_msgView->addItem(folder.name, folder.id);
    m_msgView->addItem(kGetFolders);
    m_msgView->setCurrentIndex(-1);
}

void Orvelle::msgView_Change() {
    const int view = m_msgView->currentIndex();
    if (view < 0) return;
    switch (view) {
    case InboxView:
        m_mBox->setHeadingText(MailboxColumn::Member, QStringLiteral("From"));
        break;
    case SentView:
        m_mBox->setHeadingText(MailboxColumn::Member, QStringLiteral("To"));
        break;
    case StarredView:
    case FavouritesView:
    case SearchView:
        m_mBox->setHeadingText(MailboxColumn::Member, QStringLiteral("Member"));
        break;
    case HistoryView:
        m_mBox->setHeadingText(MailboxColumn::Member, QStringLiteral("Sender"));
        break;
    default:
        if (m_msgView->itemText(view) == kGetFolders) {
            updateFolders();
            m_msgView->setCurrentIndex(InboxView); // lists the inbox through this handler
            return;
        }
        break;
    }

    clearMailbox();
    m_thumbnail->setBackdrop(Resources::picture(QStringLiteral("Orvellethumb2.png")));
    m_messageText->clear();
    previewInfo()->clear();
    m_attachmentList->hide();
    m_attachProfile->hide();
    m_launchCalendar->hide();
    m_launchWeb->hide();

    switch (view) {
    case HistoryView:
        if (!previewID().isEmpty()) {
            const QString member = previewID();
            historyFetch(member);
            getSKEVpreview(member);
        }
        break;
    case SearchView:
        _msgSearch_Action();
        break;
    default:
        mailboxFetch();
        setPreviewID(QString());
        break;
    }
}

void Orvelle::refreshMailbox_Action() {
    mailboxFetch();
}
