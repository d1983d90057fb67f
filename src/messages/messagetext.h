#pragma once

#include "service/views.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

// A link found in a message. Other members write these, so only plain web addresses may be opened.
struct MessageLink {
    QString stored;               // the value as kept for the link button: "http://" put in front when needed
    std::optional<QUrl> openable; // set only for an http or https address with a host
};

// "http://" goes in front unless the value already begins with "http" (any letter case). A value that
// names another scheme ("file:", "javascript:", ...) is never openable, completed or not.
MessageLink messageLink(const QString& value);

// The member numbers of a "profiles" text. No value unless the text is a JSON array whose elements are
// all texts or numbers: a partial list must never look complete.
std::optional<QStringList> referencedProfiles(const QString& text);

// What the reply to a "message" request puts on screen. The three optional keys are tested for
// presence; one that is present but not readable as text counts as absent.
struct DisplayedMessage {
    std::optional<QString> content; // shown even when a later key is missing
    std::optional<QString> msgid;   // missing "message", "content" or "msgid": a key error
    bool hasProfiles = false;       // the key is there; profiles has the list when it is usable
    std::optional<QStringList> profiles;
    std::optional<QString> calendarId;
    std::optional<MessageLink> link;

    bool keyError() const { return !content || !msgid; }
    bool showsProfiles() const { return hasProfiles && profiles.has_value(); }
};

DisplayedMessage readDisplayedMessage(const QJsonObject& reply);

// The filing requests of the mailbox's contextual menu, for a view of msgView.

struct MenuItemSpec {
    QString text;
    QString icon;
};

// The items offered in a view, in menu order.
QList<MenuItemSpec> mailboxMenuItems(MailboxView view);

// The "ACTION" of a chosen item, or no value when the item sends nothing in this view.
std::optional<QString> mailboxMenuAction(const QString& itemText, MailboxView view);
