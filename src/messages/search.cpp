#include "messages/mailboxpart.h"
#include "messages/messagesearch.h"
#include "messages/searchrows.h"
#include "service/timefmt.h"
#include "service/views.h"
#include "ui/listbox.h"
#include "ui/messagebox.h"
#include "ui/widgets.h"

#include <QComboBox>

bool MailboxPart::_msgSearch_Action() {
    if (!m_messageSearchWindow)
        m_messageSearchWindow =
            new messageSearch(m_context.window, [this](const QString& words) { doMSGsearch(words); });
    showInFront(m_messageSearchWindow);
    return true;
}

void MailboxPart::doMSGsearch(const QString& words) {
    Fields fields{{QStringLiteral("ACTION"), QStringLiteral("msgsearch")}, {QStringLiteral("TEXT"), words}};
    const Answer answer = request(fields, QStringLiteral("Key error in doMSGsearch"));
    if (!answer) return;
    const DateText dateText;
    const SearchOutcome outcome =
        readSearchReply(*answer, session().memberId, [this, &dateText](qint64 created) {
            return dateText(UTCtoDate(created, session().timeOffset));
        });
    if (outcome.kind != SearchOutcome::Rows) {
        MessageBox::show(QStringLiteral("Key error in doMSGsearch"));
        return;
    }

    clearShown();
    m_c.mBox->resetHeadingOrder(); // rows keep the service's order

    const SearchRows& found = outcome.found;
    if (found.rows.isEmpty() && found.complete) return;

    // Another view, refresh or search may clear the list while a very large result yields; the
    // member has then moved on and this search ends here.
    if (!fillMailbox(found.rows)) return;
    // The view is read after the wait: the member may have switched it meanwhile.
    if (mailboxViewAt(m_c.msgView->currentIndex()) == MailboxView::Inbox) {
        m_unreadMsgs = 0;
        for (const MailboxRow& row : found.rows)
            m_unreadMsgs += row.unreadHelpTag ? 1 : 0;
        // Also after a broken entry, so the counter line shows the count the listed rows gave.
        updateCounters();
    }
    if (!found.complete) {
        MessageBox::show(QStringLiteral("Key error in doMSGsearch"));
        return;
    }
    if (!m_links.messagesInFront()) emit messagesTabWanted();
}
