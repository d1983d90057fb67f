// Commands on whole mailboxes: purging, filing read messages, the history with one member.
#include "messages/mailboxpart.h"
#include "service/reply.h"
#include "service/views.h"
#include "ui/messagebox.h"

#include <QComboBox>
#include <QLabel>

void MailboxPart::purge(const QString& action, MailboxView view, const QString& keyErrorText) {
    Fields fields{{QStringLiteral("ACTION"), action}};
    if (!request(fields, keyErrorText)) return;
    // The view is read after the wait: only the list the member sees now is reloaded.
    if (mailboxViewAt(m_c.msgView->currentIndex()) == view) mailboxFetch();
    // After the reload, whose request clears the status line.
    m_context.statusLine->setText(QStringLiteral("Mailbox purged"));
}

// Reloads the view shown. History and search results have no folder id: a folder listing would go out
// without one, so the history is listed again and search results are left as they are.
void MailboxPart::reloadShownView() {
    const MailboxView view = mailboxViewAt(m_c.msgView->currentIndex());
    if (view == MailboxView::Search) return;
    if (view == MailboxView::History) {
        if (const QString member = m_links.previewID(); !member.isEmpty()) historyFetch(member);
        return;
    }
    if (view >= MailboxView::FirstFolder && m_c.msgView->currentData().toString().isEmpty()) return;
    mailboxFetch();
}

bool MailboxPart::_purgeIn_Action() {
    purge(QStringLiteral("purgein"), MailboxView::Inbox, QStringLiteral("Key error in purgeIn"));
    return true;
}

bool MailboxPart::_purgeSent_Action() {
    purge(QStringLiteral("purgeout"), MailboxView::Sent, QStringLiteral("Key error in purgeOut"));
    return true;
}

void MailboxPart::purgeBeforeQuit() {
    if (!session().signedIn) return;
    Fields fields{{QStringLiteral("ACTION"), QStringLiteral("purgein")}};
    request(fields, QString(), ReplyUse::AnyStatus);
    fields.insert(QStringLiteral("ACTION"), QStringLiteral("purgeout"));
    request(fields, QString(), ReplyUse::AnyStatus);
}

bool MailboxPart::_saveReadMessages_Action() {
    const QString keyError = QStringLiteral("Key error in saveReadMessages");
    Fields fields{{QStringLiteral("ACTION"), QStringLiteral("FILEIN")}};
    if (!request(fields, keyError)) return true;
    fields.insert(QStringLiteral("ACTION"), QStringLiteral("FILEOUT"));
    if (!request(fields, keyError)) return true;
    reloadShownView();
    return true;
}

bool MailboxPart::_getHistory_Action() {
    const bool messagesInFront = m_links.messagesInFront();
    if (!messagesInFront) m_links.setPreviewID(m_links.currentMember());
    // Chosen while already shown, the entry raises no change; the history is listed anew all the same,
    // for the member now in view.
    if (mailboxViewAt(m_c.msgView->currentIndex()) == MailboxView::History)
        msgView_Change();
    else
        m_c.msgView->setCurrentIndex(viewIndex(MailboxView::History));
    if (!messagesInFront) emit messagesTabWanted();
    return true;
}
