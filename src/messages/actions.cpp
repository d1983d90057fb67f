// Replies marked answered, messages deleted and copied into notes.
#include "service/reply.h"
#include "service/views.h"
#include "shell/messagebox.h"
#include "shell/orvelle.h"

#include <QLabel>

void Orvelle::markAnswered(const QString& addressee) {
    // The displayed message's row, found again by its id; it may have moved, or left the list.
    if (const int row = mailboxRowById(m_displayedMessageId); row >= 0 && shownMemberOf(row) == addressee)
        m_mBox->setRowState(row, (stateOf(row) & ~RowStates(RowState::Unread)) | RowState::Answered);
}

void Orvelle::msgDelete_Action() {
    const int row = selectedMailboxRow();
    if (row < 0) {
        sendMessage()->setEnabled(false);
        setAddressee(std::nullopt);
        return;
    }
    const QString messageId = messageIdOf(row);
    Fields fields{{QStringLiteral("ACTION"), QStringLiteral("delmsg")}, {QStringLiteral("ID"), messageId}};
    if (!request(fields, QStringLiteral("Key error in msgDelete.Action"))) return;
    removeMailboxRow(mailboxRowById(messageId));
}

void Orvelle::noteAdd_Action() {
    const int row = selectedMailboxRow();
    if (row < 0) {
        sendMessage()->setEnabled(false);
        setAddressee(std::nullopt);
        return;
    }
    Fields fields{{QStringLiteral("ACTION"), QStringLiteral("msgtonote")},
                  {QStringLiteral("ID"), messageIdOf(row)}};
    if (request(fields, QStringLiteral("Key error in noteAdd.Action")))
        m_statusInfo->setText(QStringLiteral("Message saved to your notes"));
}
