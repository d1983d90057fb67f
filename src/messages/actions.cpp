// Sending, deleting and copying messages into notes.
#include "service/reply.h"
#include "shell/messagebox.h"
#include "shell/orvelle.h"

#include <QLabel>

namespace {

enum class Outcome { Done, Failed, KeyError };

// The common ending of an action: "error" shows its text; a status or text that cannot be read is a key
// error, named by the caller.
Outcome outcomeOf(const QJsonObject& reply, QLabel* statusInfo)
{
    const StatusCheck check = checkStatus(reply);
    if (check.kind == StatusCheck::KeyError)
        return Outcome::KeyError;
    if (check.kind == StatusCheck::Ok)
        return Outcome::Done;
    statusInfo->setText(check.info);
    return Outcome::Failed;
}

} // namespace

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

    const Outcome outcome = outcomeOf(reply, statusInfo);
    if (outcome == Outcome::KeyError)
        MessageBox::show(QStringLiteral("Key error in sendMessage"));
    if (outcome != Outcome::Done)
        return;
    statusInfo->setText(QStringLiteral("Message sent"));
    // Whatever was typed during the wait has not been sent yet and stays.
    if (composer->toPlainText() == text)
        composer->clear();
    // The displayed message's row, found again by its id; it may have moved, or left the list.
    if (QTreeWidgetItem* row = mailboxRowById(m_displayedMessageId); row && row->text(1) == addressee)
        row->setText(0, QStringLiteral("\u2714"));
}

void Orvelle::msgDelete_Action()
{
    QTreeWidgetItem* row = selectedMailboxRow();
    if (!row) {
        sendMessage->setEnabled(false);
        sendMessage->setText(QStringLiteral("Send"));
        return;
    }
    const QString messageId = row->text(4);
    Fields fields{{QStringLiteral("AUTH"), authKey},
                  {QStringLiteral("ACTION"), QStringLiteral("delmsg")},
                  {QStringLiteral("ID"), messageId}};
    const QJsonObject reply = callSKEVapi(fields);

    const Outcome outcome = outcomeOf(reply, statusInfo);
    if (outcome == Outcome::KeyError)
        MessageBox::show(QStringLiteral("Key error in msgDelete.Action"));
    if (outcome != Outcome::Done)
        return;
    removeMessageRow(mailboxRowById(messageId));
}

void Orvelle::removeMessageRow(QTreeWidgetItem* row)
{
    if (!row)
        return;
    // Left current, the list would select the neighbouring row on removal, which would then be fetched
    // and shown as if the member had chosen it.
    if (mBox->currentItem() == row)
        mBox->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
    row->setSelected(false);
    removeMailboxRow(row);
}

void Orvelle::noteAdd_Action()
{
    QTreeWidgetItem* row = selectedMailboxRow();
    if (!row) {
        sendMessage->setEnabled(false);
        sendMessage->setText(QStringLiteral("Send"));
        return;
    }
    Fields fields{{QStringLiteral("AUTH"), authKey},
                  {QStringLiteral("ACTION"), QStringLiteral("msgtonote")},
                  {QStringLiteral("ID"), row->text(4)}};
    const QJsonObject reply = callSKEVapi(fields);

    const Outcome outcome = outcomeOf(reply, statusInfo);
    if (outcome == Outcome::KeyError)
        MessageBox::show(QStringLiteral("Key error in noteAdd.Action"));
    if (outcome == Outcome::Done)
        statusInfo->setText(QStringLiteral("Message saved to your notes"));
}
