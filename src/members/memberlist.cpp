// The member lists of the Members tab and the member search: filling memberResults, choosing a list,
// choosing a member, and the order of rows on a heading click.
#include "members/memberrows.h"
#include "members/memberspart.h"
#include "service/listcolumns.h"
#include "service/reply.h"
#include "service/requestclient.h"
#include "service/timefmt.h"
#include "service/views.h"
#include "ui/listbox.h"
#include "ui/messagebox.h"
#include "ui/resources.h"
#include "ui/widgets.h"

#include <QComboBox>
#include <QLabel>

namespace {

const QString kListKeyError = QStringLiteral("Key error in showMemberList");
const QString kSearchKeyError = QStringLiteral("Key error in doSKEVsearch");

// The mark cell's help tag says what the bullet means; "#" and the last-online cell sort by their keys.
ListRow listRowOf(const MemberRow& row) {
    const auto key = [&](int column) {
        return *memberSortKey(column, row.cells.value(column), row.lastLogon);
    };
    return {row.cells,
            row.state,
            {key(MemberColumn::Number), key(MemberColumn::LastOnline)},
            row.online() ? int(MemberColumn::Online) : -1,
            row.online() ? QStringLiteral("Online now") : QString()};
}

} // namespace

void MembersPart::showMemberList(const QString& kind) {
    Fields fields{{QStringLiteral("ACTION"), kind}};
    // Every answer is shown as it comes in, its title with its rows: requests that waited inside one
    // another end last-in, first-out, and a title put up before the wait would name rows of another list.
    const Answer answer = m_context.client.request(fields, kListKeyError);
    if (answer)
        showMemberListReply(*answer, memberListTitle(kind));
    else if (answer.outcome == Answer::Error || answer.outcome == Answer::NotDone)
        showMembersTab(); // after a failure too: the member asked for the Members tab's content
}

void MembersPart::showMemberListReply(const QJsonObject& reply, const QString& title) {
    const std::optional<QJsonArray> entries = memberEntries(reply, MemberReply::List);
    if (!entries) return MessageBox::show(kListKeyError);
    m_context.statusLine->setText(membersFoundLine(entries->size()));
    if (!entries->isEmpty() && !fillMemberResults(*entries, kListKeyError, title)) return;
    showMembersTab();
}

void MembersPart::showMembersTab() {
    if (m_window.currentTab() == Tab::Messages) emit tabWanted(Tab::Members);
}

void MembersPart::doSKEVsearch(const QString& words) {
    Fields fields{{QStringLiteral("ACTION"), QStringLiteral("search")}, {QStringLiteral("TEXT"), words}};
    if (const Answer answer = m_context.client.request(fields, kSearchKeyError))
        showSearchReply(*answer, words);
}

void MembersPart::showSearchReply(const QJsonObject& reply, const QString& words) {
    const std::optional<QJsonArray> entries = memberEntries(reply, MemberReply::Search);
    if (!entries) return MessageBox::show(kSearchKeyError);
    m_context.statusLine->setText(membersFoundLine(entries->size()));
    if (entries->isEmpty()) return;
    const QString title = QStringLiteral("Results of your search for '") + words + QLatin1Char('\'');
    if (!fillMemberResults(*entries, kSearchKeyError, title)) return;
    if (m_window.currentTab() != Tab::Members) emit tabWanted(Tab::Members);
    m_controls.memberView->setCurrentIndex(
        viewIndex(MemberView::Search)); // puts up the hint, which the title replaces
    m_controls.listInfo->setText(title);
}

bool MembersPart::fillMemberResults(const QJsonArray& entries, const QString& keyError,
                                    const QString& title) {
    const MemberListing listing =
        memberRows(entries, cachedDateText(m_context.client.session().timeOffset, DateText::Short));

    m_controls.memberResults->clearRows();
    if (!title.isEmpty()) m_controls.listInfo->setText(title);
    m_controls.previewPic->setBackdrop(Resources::picture(QStringLiteral("Orvellethumb2.png")));
    m_controls.memberResults->resetHeadingOrder(); // rows keep the service's order until a heading is clicked
    emit sendAllowed(false);

    QList<ListRow> rows;
    rows.reserve(listing.rows.size());
    for (const MemberRow& row : listing.rows)
        rows.append(listRowOf(row));
    // A list chosen while a very large one yields clears it; this one has then been replaced.
    // A member listed twice has a row each time: unlike the inbox, this list is not kept up by a poll.
    if (!m_controls.memberResults->fill(rows, ListBox::KnownIds::List)) return false;
    if (listing.keyError) {
        MessageBox::show(keyError);
        return false;
    }
    return true;
}

void MembersPart::memberView_Change() {
    m_controls.previewPic->setBackdrop(Resources::picture(QStringLiteral("Orvellethumb2.png")));
    setHelpTag(m_controls.previewPic, QString());
    // Nothing chosen (-1) matches no entry.
    switch (memberViewAt(m_controls.memberView->currentIndex())) {
    case MemberView::Search:
        m_controls.listInfo->setText(
            QStringLiteral("Select a search from the menu or enter a user's profile number directly with ") +
            m_window.keyName(QStringLiteral("gotoProfile")));
        break;
    case MemberView::Online:
        showMemberList(QStringLiteral("online"));
        break;
    case MemberView::Visitors:
        showMemberList(QStringLiteral("visitors"));
        break;
    case MemberView::NewMembers:
        showMemberList(QStringLiteral("recent"));
        break;
    case MemberView::Correspondents:
        showMemberList(QStringLiteral("correspondents"));
        break;
    }
}

void MembersPart::memberResults_Change() {
    const int selected = m_controls.memberResults->selectedRow();
    if (selected < 0) {
        emit sendAllowed(false);
        emit addresseeChosen(std::nullopt);
        return;
    }
    // The list allows one selected row.
    const QString member = m_controls.memberResults->cellText(selected, MemberColumn::Number);
    emit sendAllowed(true);
    m_previewID = member;
    m_currentMember = member;
    getSKEVpreview(member);
    // A new list may have taken the selection away during the wait; the button then stays as it left it.
    if (m_controls.memberResults->selectedRow() < 0) return;
    // previewID again, not member: a row chosen during the preview's wait is the one now addressed.
    emit addresseeChosen(m_previewID);
}

void MembersPart::memberResults_DoubleClick() {
    getProfile(m_currentMember);
}
