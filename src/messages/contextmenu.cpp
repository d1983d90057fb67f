// The mailbox's contextual menu: filing the selected message, or revoking a sent one.
#include "messages/messagetext.h"
#include "service/reply.h"
#include "shell/messagebox.h"
#include "shell/orvelle.h"
#include "shell/resources.h"

#include <QLabel>
#include <QMenu>

void Orvelle::showMailboxMenu(const QPoint& position) {
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("mBoxMenu"));
    mBox_ConstructContextualMenu(&menu, position);
    if (QAction* chosen = menu.exec(m_mBox->viewport()->mapToGlobal(position)))
        mBox_ContextualMenuAction(chosen);
}

bool Orvelle::mBox_ConstructContextualMenu(QMenu* base, const QPoint&) {
    const QList<MenuItemSpec> items = mailboxMenuItems(m_msgView->currentIndex());
    for (const MenuItemSpec& item : items) {
        QAction* action = base->addAction(Resources::icon(item.icon), item.text);
        action->setObjectName(item.text);
    }
    return true;
}

bool Orvelle::mBox_ContextualMenuAction(QAction* item) {
    const int row = selectedMailboxRow();
    if (row < 0 || !item) return false;
    const int view = m_msgView->currentIndex();
    const std::optional<QString> action = mailboxMenuAction(item->text(), view);
    if (!action) return false;
    const QString messageId = messageIdOf(row);
    Fields fields{{QStringLiteral("ACTION"), *action}, {QStringLiteral("ID"), messageId}};
    if (!request(fields, QStringLiteral("Key error in mBox.ContextualMenuAction"))) return false;
    // The message has left the view it was filed from. Found again by its id: a poll may have moved it
    // meanwhile; in another view chosen during the wait it may rightly be listed.
    const int filed = mailboxRowById(messageId);
    if (filed >= 0 && m_msgView->currentIndex() == view) removeMailboxRow(filed);
    return false;
}
