#include "messages/messagetext.h"

#include "service/endpoints.h"
#include "service/reply.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace {

bool beginsWithHttp(const QString& value) {
    // left(4) of a shorter value is the whole value, so "htt" or an empty value never matches and
    // gets the prefix.
    return value.left(4).compare(QLatin1String("http"), Qt::CaseInsensitive) == 0;
}

// "name:rest" where rest is not a port number ("example.com:8080/x" has no scheme of its own).
bool namesOtherScheme(const QString& value) {
    // DotMatchesEverything lets (.*) run across a newline, so a line break after the colon cannot
    // keep a scheme from being seen.
    static const QRegularExpression schemed(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):(.*)$"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression port(QStringLiteral("^[0-9]+(/.*)?$"),
                                         QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = schemed.match(value);
    if (!m.hasMatch()) return false;
    const QString scheme = m.captured(1).toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) return false;
    // "javascript:x" gives scheme "javascript" and rest "x", which is no port, so true;
    // "example.com:8080/x" gives rest "8080/x", which matches the port form, so false.
    return !port.match(m.captured(2)).hasMatch();
}

std::optional<QString> optionalText(const QJsonObject& obj, const QString& key) {
    if (!hasValue(obj, key)) return std::nullopt;
    return readText(obj, key);
}

} // namespace

MessageLink messageLink(const QString& value) {
    MessageLink link;
    link.stored = beginsWithHttp(value) ? value : QStringLiteral("http://") + value;
    // The test uses the raw value, because stored always begins with "http" and would hide the
    // scheme.
    if (namesOtherScheme(value)) return link;
    const QUrl url(link.stored, QUrl::TolerantMode);
    const QString scheme = url.scheme();
    if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
        !url.host().isEmpty())
        link.openable = url;
    return link;
}

std::optional<QStringList> referencedProfiles(const QString& text) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Text that is not valid JSON, or JSON that is not an array (an object, a lone number), gives
    // no list at all.
    if (error.error != QJsonParseError::NoError || !doc.isArray()) return std::nullopt;
    QStringList numbers;
    const QJsonArray array = doc.array();
    // Each element goes into a one-key object so readText applies the same rules as for any member
    // field; one element it cannot read makes the whole result empty.
    for (const QJsonValue& element : array) {
        // Read like any other member: numbers become decimal text. A null in a list of member numbers
        // names no member.
        const std::optional<QString> number =
            element.isNull() ? std::nullopt
                             : readText(QJsonObject{{QStringLiteral("n"), element}}, QStringLiteral("n"));
        if (!number) return std::nullopt;
        numbers.append(*number);
    }
    return numbers;
}

DisplayedMessage readDisplayedMessage(const QJsonObject& reply) {
    DisplayedMessage shown;
    const std::optional<QJsonObject> message = readObject(reply, QStringLiteral("message"));
    if (!message) return shown;
    shown.content = readText(*message, QStringLiteral("content"));
    // Each early return leaves the later fields unset; keyError() reports a missing content or
    // msgid to the caller.
    if (!shown.content) return shown;
    shown.msgid = readText(*message, QStringLiteral("msgid"));
    if (!shown.msgid) return shown;

    // hasProfiles uses contains, so a present but unreadable "profiles" sets it while profiles
    // stays empty, and showsProfiles() is then false.
    shown.hasProfiles = message->contains(QStringLiteral("profiles"));
    if (const auto text = optionalText(*message, QStringLiteral("profiles")))
        shown.profiles = referencedProfiles(*text);
    shown.calendarId = optionalText(*message, QStringLiteral("calendar"));
    if (const auto url = optionalText(*message, QStringLiteral("url"))) shown.link = messageLink(*url);
    return shown;
}

QList<MenuItemSpec> mailboxMenuItems(MailboxView view) {
    QList<MenuItemSpec> items{{QStringLiteral("Inbox"), QStringLiteral("inbox_download.png")},
                              {QStringLiteral("Save"), QStringLiteral("folder_user.png")},
                              {QStringLiteral("Star"), QStringLiteral("folder_star.png")},
                              {QStringLiteral("Favourite"), QStringLiteral("folder_heart.png")}};
    // Revoke is offered only in the sent view.
    if (view == MailboxView::Sent) items.append({QStringLiteral("Revoke"), QStringLiteral("arrow_undo.png")});
    return items;
}

std::optional<QString> mailboxMenuAction(const QString& itemText, MailboxView view) {
    if (itemText == QLatin1String("Inbox")) {
        // Inbox sends nothing when the view is already the inbox or is the sent box.
        if (view != MailboxView::Inbox && view != MailboxView::Sent) return QStringLiteral("MSGINBOX");
    } else if (itemText == QLatin1String("Save")) {
        // This range relies on the declared order of MailboxView, taking every view from Inbox up
        // to History.
        if (view >= MailboxView::Inbox && view <= MailboxView::History) return QStringLiteral("MSGSAVE");
    } else if (itemText == QLatin1String("Star")) {
        if (view != MailboxView::Starred) return QStringLiteral("MSGSTAR");
    } else if (itemText == QLatin1String("Favourite")) {
        if (view != MailboxView::Favourites) return QStringLiteral("MSGFAVE");
    } else if (itemText == QLatin1String("Revoke")) {
        // Revoke sends in any view; mailboxMenuItems offers it only in the sent view.
        return QStringLiteral("REVOKE");
    }
    return std::nullopt;
}
