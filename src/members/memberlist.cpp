// The member lists of the Members tab and the member search: filling memberResults, choosing a list,
// choosing a member, and the order of rows on a heading click.
#include "members/memberrows.h"
#include "members/searchentry.h"
#include "service/reply.h"
#include "service/timefmt.h"
#include "shell/messagebox.h"
#include "shell/orvelle.h"
#include "shell/resources.h"
#include "shell/widgets.h"

#include <QLabel>

namespace {

const QString kListKeyError = QStringLiteral("Key error in showMemberList");
const QString kSearchKeyError = QStringLiteral("Key error in doSKEVsearch");

enum MemberViewIndex { kSearchView = 0 };
constexpr int kMessagesTab = 0;
constexpr int kMembersTab = 1;

// The mark cell says what the bullet means; the last-online cell sorts by its seconds.
ListRow listRowOf(const MemberRow& row) {
    return ListRow{row.cells, 4, row.lastLogon, row.online ? 0 : -1,
                   row.online ? QStringLiteral("Online now") : QString()};
}

} // namespace

void Orvelle::showMemberList(const QString& kind) {
    Fields fields{{QStringLiteral("AUTH"), authKey}, {QStringLiteral("ACTION"), kind}};
    const QJsonObject reply = callSKEVapi(fields);
    // Every answer is shown as it comes in, its title with its rows: requests that waited inside one
    // another end last-in, first-out, and a title put up before the wait would name rows of another list.
    showMemberListReply(reply, memberListTitle(kind));
}

void Orvelle::showMemberListReply(const QJsonObject& reply, const QString& title) {
    const StatusCheck::Kind status = takeReply(reply, kListKeyError);
    if (status == StatusCheck::KeyError) return;
    if (status == StatusCheck::Ok) {
        const std::optional<QJsonArray> entries = memberEntries(reply, MemberReply::List);
        if (!entries) return MessageBox::show(kListKeyError);
        statusInfo->setText(membersFoundLine(entries->size()));
        if (!entries->isEmpty() && !fillMemberResults(*entries, kListKeyError, title)) return;
    }
    // After a failure too: the member asked for the Members tab's content.
    if (modePanel->currentIndex() == kMessagesTab) modePanel->setCurrentIndex(kMembersTab);
}

void Orvelle::doSKEVsearch(const QString& words) {
    Fields fields{{QStringLiteral("AUTH"), authKey},
                  {QStringLiteral("ACTION"), QStringLiteral("search")},
                  {QStringLiteral("TEXT"), words}};
    const QJsonObject reply = callSKEVapi(fields);
    showSearchReply(reply, words);
}

void Orvelle::showSearchReply(const QJsonObject& reply, const QString& words) {
    if (takeReply(reply, kSearchKeyError) != StatusCheck::Ok) return;
    const std::optional<QJsonArray> entries = memberEntries(reply, MemberReply::Search);
    if (!entries) return MessageBox::show(kSearchKeyError);
    statusInfo->setText(membersFoundLine(entries->size()));
    if (entries->isEmpty()) return;
    const QString title = QStringLiteral("Results of your search for '") + words + QLatin1Char('\'');
    if (!fillMemberResults(*entries, kSearchKeyError, title)) return;
    if (modePanel->currentIndex() != kMembersTab) modePanel->setCurrentIndex(kMembersTab);
    memberView->setCurrentIndex(kSearchView); // puts up the hint, which the title replaces
    listInfo->setText(title);
}

bool Orvelle::fillMemberResults(const QJsonArray& entries, const QString& keyError, const QString& title) {
    const DateText dateText(QLocale::system(), DateText::Short);
    const qint32 offset = timeOffset;
    const MemberListing listing =
        memberRows(entries, [&](qint64 lastLogon) { return dateText(utcReading(lastLogon, offset)); });

    memberResults->clearRows();
    if (!title.isEmpty()) listInfo->setText(title);
    previewPic->setBackdrop(Resources::picture(QStringLiteral("Orvellethumb2.png")));
    memberResults->resetHeadingOrder(); // rows keep the service's order until a heading is clicked
    sendMessage->setEnabled(false);

    QList<ListRow> rows;
    rows.reserve(listing.rows.size());
    for (const MemberRow& row : listing.rows)
        rows.append(listRowOf(row));
    // A list chosen while a very large one yields clears it; this one has then been replaced.
    // A member listed twice has a row each time: unlike the inbox, this list is not kept up by a poll.
    if (!memberResults->fill(rows, ListBox::KnownIds::Keep)) return false;
    if (listing.keyError) {
        MessageBox::show(keyError);
        return false;
    }
    return true;
}

void Orvelle::memberView_Change() {
    previewPic->setBackdrop(Resources::picture(QStringLiteral("Orvellethumb2.png")));
    previewPic->setToolTip(QString());
    previewPic->setAccessibleDescription(QString());
    static const char* const kinds[] = {nullptr, "online", "visitors", "recent", "correspondents"};
    const int entry = memberView->currentIndex();
    if (entry == kSearchView)
        listInfo->setText(QStringLiteral(
            "Select a search from the menu or enter a user's profile number directly with Cmd-U"));
    else if (entry > 0 && entry < int(std::size(kinds)))
        showMemberList(QLatin1String(kinds[entry]));
}

void Orvelle::memberResults_Change() {
    const QList<QTreeWidgetItem*> selected = memberResults->selectedItems();
    if (selected.isEmpty()) {
        sendMessage->setEnabled(false);
        sendMessage->setText(QStringLiteral("Send"));
        return;
    }
    // The list allows one selected row.
    const QString member = selected.first()->text(1);
    sendMessage->setEnabled(true);
    previewID = member;
    currentMember = member;
    getSKEVpreview(member);
    // A new list may have taken the selection away during the wait; the button then stays as it left it.
    if (memberResults->selectedItems().isEmpty()) return;
    // previewID again, not member: a row chosen during the preview's wait is the one now addressed.
    sendMessage->setText(QStringLiteral("Send to ") + previewID);
}

void Orvelle::memberResults_DoubleClick() {
    getProfile(currentMember);
}

bool Orvelle::memberResults_CompareRows(int row1, int row2, int column, int& result) {
    const QTreeWidgetItem* first = memberResults->topLevelItem(row1);
    const QTreeWidgetItem* second = memberResults->topLevelItem(row2);
    if (!first || !second) return false;
    const std::optional<int> order = compareMemberCells(column, first->text(column), second->text(column),
                                                        first->data(4, ListBox::kTagRole).toDouble(),
                                                        second->data(4, ListBox::kTagRole).toDouble());
    if (!order) return false;
    result = *order;
    return true;
}

bool Orvelle::_findMembers_Action() {
    if (!searchEntryWindow) searchEntryWindow = new searchEntry(this);
    searchEntryWindow->show();
    searchEntryWindow->raise();
    searchEntryWindow->activateWindow();
    return true;
}
