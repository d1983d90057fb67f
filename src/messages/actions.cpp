// Replies marked answered, messages deleted and copied into notes.
#include "messages/mailboxpart.h"
#include "service/reply.h"
#include "service/views.h"
#include "ui/listbox.h"
#include "ui/messagebox.h"
#include <QLabel>

void MailboxPart::replySent(const QString& addressee) {
    // The displayed message's row, found again by its id; it may have moved, or left the list.
    if (const int row = mailboxRowById(m_displayedMessageId); row >= 0 && shownMemberOf(row) == addressee)
        m_c.mBox->setRowState(row, (stateOf(row) & ~RowStates(RowState::Unread)) | RowState::Answered);
}

void MailboxPart::msgDelete_Action() {
    const int row = selectedMailboxRow();
    if (row < 0) {
        emit addresseeChosen(std::nullopt);
        return;
    }
    const QString messageId = messageIdOf(row);
    Fields fields{{QStringLiteral("ACTION"), QStringLiteral("delmsg")}, {QStringLiteral("ID"), messageId}};
    if (!request(fields, QStringLiteral("Key error in msgDelete.Action"))) return;
    removeMailboxRow(mailboxRowById(messageId));
}

void MailboxPart::noteAdd_Action() {
    const int row = selectedMailboxRow();
    if (row < 0) {
        emit addresseeChosen(std::nullopt);
        return;
    }
    Fields fields{{QStringLiteral("ACTION"), QStringLiteral("msgtonote")},
                  {QStringLiteral("ID"), messageIdOf(row)}};
    if (request(fields, QStringLiteral("Key error in noteAdd.Action")))
        m_context.statusLine->setText(QStringLiteral("Message saved to your notes"));
}
