// Sending, deleting and copying messages into notes.
#include "service/reply.h"
#include "service/views.h"
#include "shell/messagebox.h"
#include "shell/orvelle.h"

#include <QLabel>

void Orvelle::sendMessage_Action() {
    const QString addressee = previewID();
    const QString text = m_composer->toPlainText();
    Fields fields{{QStringLiteral("ACTION"), QStringLiteral("send")},
                  {QStringLiteral("ID"), addressee},
                  {QStringLiteral("TEXT"), text}};
    if (!m_messageIRT.isEmpty()) fields.insert(QStringLiteral("IRT"), m_messageIRT);
    // Anything but a real success keeps the text and the reply context, so nothing typed is lost.
    if (!request(fields, QStringLiteral("Key error in sendMessage"))) return;
    m_statusInfo->setText(QStringLiteral("Message sent"));
    // Text typed during the wait stays; the sent text goes, so a second press does not send it again.
    // Should the sent part itself have been edited meanwhile, everything stays.
    if (const QString now = m_composer->toPlainText(); !text.isEmpty() && now.startsWith(text))
        m_composer->setPlainText(now.mid(text.size()));
    // The displayed message's row, found again by its id; it may have moved, or left the list.
    if (const int row = mailboxRowById(m_displayedMessageId); row >= 0 && shownMemberOf(row) == addressee)
        m_mBox->setRowState(row, (stateOf(row) & ~RowStates(RowState::Unread)) | RowState::Answered);
}

void Orvelle::msgDelete_Action() {
    const int row = selectedMailboxRow();
    if (row < 0) {
        m_sendMessage->setEnabled(false);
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
        m_sendMessage->setEnabled(false);
        setAddressee(std::nullopt);
        return;
    }
    Fields fields{{QStringLiteral("ACTION"), QStringLiteral("msgtonote")},
                  {QStringLiteral("ID"), messageIdOf(row)}};
    if (request(fields, QStringLiteral("Key error in noteAdd.Action")))
        m_statusInfo->setText(QStringLiteral("Message saved to your notes"));
}
