// Sending, deleting and copying messages into notes.
#include "service/reply.h"
#include "shell/messagebox.h"
#include "shell/orvelle.h"

#include <QLabel>

void Orvelle::sendMessage_Action()
{
    const QString addressee = previewID;
    const QString text = composer->toPlainText();
    Fields fields{{QStringLiteral("AUTH"), authKey},
                  {QStringLiteral("ACTION"), QStringLiteral("send")},
                  {QStringLiteral("ID"), addressee},
                  {QStringLiteral("TEXT"), text}};
    if (!messageIRT.isEmpty())
        fields.insert(QStringLiteral("IRT"), messageIRT);
    const QJsonObject reply = callSKEVapi(fields);
    // Anything but a real success keeps the text and the reply context, so nothing typed is lost.
    if (takeReply(reply, QStringLiteral("Key error in sendMessage")) != StatusCheck::Ok)
        return;
    statusInfo->setText(QStringLiteral("Message sent"));
    // Text typed during the wait stays; the sent text goes, so a second press does not send it again.
    // Should the sent part itself have been edited meanwhile, everything stays.
    if (const QString now = composer->toPlainText(); !text.isEmpty() && now.startsWith(text))
        composer->setPlainText(now.mid(text.size()));
    // The displayed message's row, found again by its id; it may have moved, or left the list.
    if (const int row = mailboxRowById(m_displayedMessageId); row >= 0 && shownMemberOf(row) == addressee)
        mBox->setCellText(row, MailboxColumn::Marker, QStringLiteral("\u2714"));
}

void Orvelle::msgDelete_Action()
{
    const int row = selectedMailboxRow();
    if (row < 0) {
        sendMessage->setEnabled(false);
        sendMessage->setText(QStringLiteral("Send"));
        return;
    }
    const QString messageId = messageIdOf(row);
    Fields fields{{QStringLiteral("AUTH"), authKey},
                  {QStringLiteral("ACTION"), QStringLiteral("delmsg")},
                  {QStringLiteral("ID"), messageId}};
    const QJsonObject reply = callSKEVapi(fields);
    if (takeReply(reply, QStringLiteral("Key error in msgDelete.Action")) != StatusCheck::Ok)
        return;
    removeMailboxRow(mailboxRowById(messageId));
}

void Orvelle::noteAdd_Action()
{
    const int row = selectedMailboxRow();
    if (row < 0) {
        sendMessage->setEnabled(false);
        sendMessage->setText(QStringLiteral("Send"));
        return;
    }
    Fields fields{{QStringLiteral("AUTH"), authKey},
                  {QStringLiteral("ACTION"), QStringLiteral("msgtonote")},
                  {QStringLiteral("ID"), messageIdOf(row)}};
    const QJsonObject reply = callSKEVapi(fields);
    if (takeReply(reply, QStringLiteral("Key error in noteAdd.Action")) == StatusCheck::Ok)
        statusInfo->setText(QStringLiteral("Message saved to your notes"));
}
