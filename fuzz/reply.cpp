// A service reply, read the way the operations read it: the shared status check, the typed readers,
// then every row and text built from replies. The input is the reply body as it comes off the wire;
// "me" (the signed-in member) and "offset" (the sign-in time offset) let the fuzzer choose those too.
#include "service/reply.h"
#include "fuzzcheck.h"
#include "members/previewtext.h"
#include "messages/messagetext.h"
#include "messages/rows.h"
#include "messages/searchrows.h"
#include "service/endpoints.h"
#include "service/timefmt.h"

#include <QJsonArray>
#include <QSet>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace {

const QUrl kApiBase(QStringLiteral("https://api.skev.test/"));
const QUrl kWebsite(QStringLiteral("https://www.skev.test"));

// The six cells every mailbox row has; the marker is one of the four the lists show. Unread rows carry
// the help tag "Unread", except in the history, which tags none.
void checkRows(const QList<MailboxRow>& rows, bool tagsUnread = true) {
    for (const MailboxRow& row : rows) {
        FUZZ_CHECK(row.cells.size() == 6);
        const QString& marker = row.cells[0];
        FUZZ_CHECK(marker.isEmpty() || marker == QStringLiteral("\u2022") ||
                   marker == QStringLiteral("\u2714") || marker == QStringLiteral("\u25CA"));
        FUZZ_CHECK(row.unreadHelpTag == (tagsUnread && marker == QStringLiteral("\u2022")));
        FUZZ_CHECK(marker == stateGlyph(row.state));
    }
    // Heading clicks order rows by the keys they carry: each must be a number that compares consistently
    // (no NaN), or sorting misbehaves.
    for (const MailboxRow& row : rows) {
        for (int column = 0; column < 6; ++column) {
            if (const std::optional<double> key = mailboxSortKey(column, row.cells[column], row.created))
                FUZZ_CHECK(!std::isnan(*key));
        }
    }
}

void checkListing(const MailboxListing& listing, bool isHistory) {
    checkRows(listing.rows, !isHistory);
    qsizetype unread = 0;
    for (const MailboxRow& row : listing.rows)
        unread += row.cells[0] == QStringLiteral("\u2022") ? 1 : 0;
    FUZZ_CHECK(listing.unread == (isHistory ? 0 : unread));
}

// A picture or page address built from reply values stays on its host and under its path.
void checkBuiltUrl(const std::optional<QUrl>& url, const QUrl& base, const QString& pathStart, int segments) {
    if (!url) return;
    FUZZ_CHECK(url->isValid());
    FUZZ_CHECK(url->scheme() == base.scheme() && url->host() == base.host() && url->port() == base.port());
    const QString path = url->path(QUrl::FullyEncoded);
    FUZZ_CHECK(path.startsWith(pathStart));
    FUZZ_CHECK(path.count(QLatin1Char('/')) == segments);
    FUZZ_CHECK(!url->hasQuery() && !url->hasFragment());
}

// The listings format dates through a cache; the search window and the preview format each UTCtoDate
// with the system's formats. Both must show the same text.
struct Dates {
    DateTextOf listing;
    DateTextOf converted;
};

void messages(const QJsonObject& reply, const QString& me, const Dates& both) {
    const DateTextOf& dates = both.listing;
    const QJsonArray msglist = readArray(reply, QStringLiteral("msglist")).value_or(QJsonArray());
    checkListing(mailboxListing(msglist, ListingView::Inbox, me, dates), false);
    checkListing(mailboxListing(msglist, ListingView::Sent, me, dates), false);
    checkListing(mailboxListing(msglist, ListingView::Mixed, me, dates), false);
    checkListing(historyListing(msglist, me, dates), true);

    // A poll inserts each new message once, never one the list already shows.
    const auto listed = [](const QString& id) { return id.size() % 3 == 0; };
    const PollMerge poll = pollMerge(msglist, listed, dates);
    checkRows(poll.rows);
    QSet<QString> inserted;
    for (const MailboxRow& row : poll.rows) {
        FUZZ_CHECK(!listed(row.cells[4]));
        FUZZ_CHECK(!inserted.contains(row.cells[4]));
        inserted.insert(row.cells[4]);
    }

    const SearchOutcome search = readSearchReply(reply, me, both.converted);
    checkRows(search.found.rows);
    if (search.kind != SearchOutcome::Rows) FUZZ_CHECK(search.found.rows.isEmpty());

    if (const auto folders = folderEntries(reply))
        FUZZ_CHECK(folders->size() == readArray(reply, QStringLiteral("folderlist"))->size());
}

void display(const QJsonObject& reply) {
    const DisplayedMessage shown = readDisplayedMessage(reply);
    if (shown.link && shown.link->openable) {
        const QUrl& url = *shown.link->openable;
        FUZZ_CHECK(url.isValid());
        FUZZ_CHECK(url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
        FUZZ_CHECK(!url.host().isEmpty());
    }
    if (shown.calendarId)
        checkBuiltUrl(calendarPageUrl(kWebsite, *shown.calendarId), kWebsite, QStringLiteral("/e/"), 2);
}

void preview(const QJsonObject& reply, const Dates& dates) {
    const QJsonObject entry = readObject(reply, QStringLiteral("preview")).value_or(reply);
    if (const auto parts = readPreviewLine(entry))
        previewLine(*parts, parts->online ? QString() : dates.converted(parts->lastLogon));
    previewHelpTag(readText(entry, QStringLiteral("tagtext")).value_or(QString()));
    const QString key = readText(reply, QStringLiteral("key")).value_or(QString());
    const QString member = readText(entry, QStringLiteral("memberid")).value_or(QString());
    checkBuiltUrl(previewPictureUrl(kApiBase, key, member), kApiBase, QStringLiteral("/v4/previews/"), 4);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray body =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const ParsedReply parsed = parseReply(body);
    const QJsonObject& reply = parsed.object;

    // The message list kept apart reads as the whole reply does, whatever the bytes.
    ParsedReply apart = parseReply(body, kConnectionFailed, "msglist", 0);
    FUZZ_CHECK(apart.hasStatus == parsed.hasStatus);
    if (apart.list) {
        QJsonObject expected = reply;
        const QJsonArray entries = expected.value(QLatin1String("msglist")).toArray();
        FUZZ_CHECK(expected.value(QLatin1String("msglist")).isArray());
        expected.insert(QLatin1String("msglist"), QJsonValue::Null);
        FUZZ_CHECK(apart.object == expected);
        FUZZ_CHECK(apart.list->size() == entries.size());
        for (qsizetype i = 0; i < entries.size(); ++i)
            FUZZ_CHECK(apart.list->take(i) == entries.at(i));
    } else {
        FUZZ_CHECK(apart.object == reply);
    }

    const StatusCheck check = checkStatus(reply);
    FUZZ_CHECK(parsed.hasStatus || check.kind == StatusCheck::KeyError);
    if (check.kind != StatusCheck::KeyError) FUZZ_CHECK(check.status == statusOf(reply));
    FUZZ_CHECK((check.kind == StatusCheck::NotDone) ==
               (parsed.hasStatus && sameWord(statusOf(reply), "reauth")));
    for (auto it = reply.begin(); it != reply.end(); ++it) {
        readText(reply, it.key());
        readInt64(reply, it.key());
        readObject(reply, it.key());
        readArray(reply, it.key());
    }

    const QString me = readText(reply, QStringLiteral("me")).value_or(QStringLiteral("1001"));
    const auto offset = static_cast<qint32>(
        std::clamp<qint64>(readInt64(reply, QStringLiteral("offset")).value_or(0),
                           std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
    static const DateText dateText;
    const Dates dates{listingDates(offset), [offset](qint64 t) { return dateText(UTCtoDate(t, offset)); }};

    messages(reply, me, dates);
    display(reply);
    preview(reply, dates);
    return 0;
}
