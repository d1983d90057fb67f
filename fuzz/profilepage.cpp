// The profile viewer's pure pieces. The input is a service reply body; its "profile" object (else the
// reply itself) builds the page, its "photos" list the captions and steps, and every text in both, and
// every href or src in them, is also tried as a link in the page, a picture in it and a photo address.
#include "members/profilepage.h"
#include "fuzzcheck.h"
#include "members/memberhtml.h"
#include "service/reply.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QStringList>
#include <cstddef>
#include <cstdint>

namespace {

const QUrl kApiBase(QStringLiteral("https://api.skev.test/"));
const QUrl kWebsite(QStringLiteral("https://www.skev.test"));
// The page is read from a temporary file, so a relative link resolves to a file address.
const QUrl kPageBase(QStringLiteral("file:///tmp/OrvelleProfile-a1B2c3.html"));
// A style sheet address with markup in it shows that the attribute is escaped too.
const QString kStyles = QStringLiteral("https://www.skev.test/styles.css?a=1&b=\"><i>");

// Dates made of markup characters: if a date went in unescaped, the page would show it.
QString markupDate(qint64 seconds) {
    return QStringLiteral("<%1&\">").arg(seconds);
}

// The fixed markup of a page: <html><head><link ...></head><body><h1></h1><h2></h2><p></p><p><em></em>
// </p><hr /><p></p></body></html>, and "<br /><br />" before the notes.
constexpr qsizetype kPageTags = 20;
constexpr qsizetype kNotesTags = 2;
const QStringList kEntities{QStringLiteral("&amp;"), QStringLiteral("&lt;"), QStringLiteral("&gt;"),
                            QStringLiteral("&quot;"), QStringLiteral("&bull;")};

// The page of a profile whose two HTML texts are emptied holds no markup but its own: member-written
// plain texts are escaped wherever they go. With the HTML texts back, it grows by exactly them.
void checkPage(const QJsonObject& profile) {
    const std::optional<QString> page = profilePage(profile, kStyles, markupDate);
    if (!page) return;
    const QString html = sanitizeMemberHtml(readText(profile, QStringLiteral("profile")).value_or(QString()));
    const bool hasNotes = hasValue(profile, QStringLiteral("notes"));
    const QString notes =
        hasNotes ? sanitizeMemberHtml(readText(profile, QStringLiteral("notes")).value_or(QString()))
                 : QString();

    QJsonObject plain = profile;
    plain.insert(QStringLiteral("profile"), QString());
    if (hasNotes) plain.insert(QStringLiteral("notes"), QString());
    const std::optional<QString> bare = profilePage(plain, kStyles, markupDate);
    FUZZ_CHECK(bare);
    FUZZ_CHECK(page->size() == bare->size() + html.size() + notes.size());

    const qsizetype tags = kPageTags + (hasNotes ? kNotesTags : 0);
    FUZZ_CHECK(bare->count(QLatin1Char('<')) == tags);
    FUZZ_CHECK(bare->count(QLatin1Char('>')) == tags);
    // rel="stylesheet" href="..." and nothing else.
    FUZZ_CHECK(bare->count(QLatin1Char('"')) == 4);
    for (qsizetype at = bare->indexOf(QLatin1Char('&')); at >= 0;
         at = bare->indexOf(QLatin1Char('&'), at + 1)) {
        bool known = false;
        for (const QString& entity : kEntities)
            known = known || QStringView(*bare).mid(at).startsWith(entity);
        FUZZ_CHECK(known);
    }
    // The tag separators are the page's own: a member cannot write one, nor lose one.
    const QString tagtext = readText(profile, QStringLiteral("tagtext")).value_or(QString());
    FUZZ_CHECK(bare->count(QStringLiteral("&bull;")) == tagtext.count(QLatin1Char(',')));

    const std::optional<ProfileHeading> heading = readProfileHeading(profile);
    FUZZ_CHECK(heading);
    FUZZ_CHECK(profileTitle(*heading).endsWith(QStringLiteral(" #") + heading->memberId));
}

// A link followed in the page reaches the browser only as http or https with a host; a picture in it is
// loaded only over https from one of the service's hosts.
void checkAddress(const QString& text) {
    const QUrl link = kPageBase.resolved(QUrl(text));
    if (isWebLink(link)) {
        FUZZ_CHECK(link.isValid() && !link.host().isEmpty());
        FUZZ_CHECK(link.scheme() == QLatin1String("http") || link.scheme() == QLatin1String("https"));
    }
    if (isServiceResource(link, kApiBase, kWebsite)) {
        FUZZ_CHECK(link.scheme() == QLatin1String("https"));
        FUZZ_CHECK(link.host().compare(kApiBase.host(), Qt::CaseInsensitive) == 0 ||
                   link.host().compare(kWebsite.host(), Qt::CaseInsensitive) == 0);
        FUZZ_CHECK(link.port(443) == 443);
    }
    if (const std::optional<QUrl> photo = photoAddress(text)) {
        FUZZ_CHECK(photo->isValid() && photo->scheme() == QLatin1String("https") && !photo->host().isEmpty());
    }
}

// Every text of the object, and every quoted href or src address in it (the HTML texts' links).
void checkTexts(const QJsonObject& object) {
    static const QRegularExpression attribute(
        QStringLiteral("(?:href|src)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)')"),
        QRegularExpression::CaseInsensitiveOption);
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::optional<QString> text = readText(object, it.key());
        if (!text) continue;
        checkAddress(*text);
        for (auto match = attribute.globalMatch(*text); match.hasNext();) {
            const QRegularExpressionMatch found = match.next();
            checkAddress(found.captured(1) + found.captured(2));
        }
    }
}

void checkPhotos(const QJsonArray& photos) {
    const auto count = static_cast<int>(photos.size());
    for (int index = 0; index < count; ++index) {
        const QJsonObject entry = photos[index].toObject();
        checkTexts(entry);
        const QString caption = readText(entry, QStringLiteral("caption")).value_or(QString());
        const QString shown = photoCaption(index, count, caption);
        FUZZ_CHECK(shown.startsWith(QStringLiteral("Photo %1 of %2").arg(index + 1).arg(count)));
        FUZZ_CHECK(shown.endsWith(caption));
        for (const bool forward : {true, false}) {
            const int next = steppedPhoto(index, count, forward);
            FUZZ_CHECK(next >= 0 && next < count);
            // Every step moves to a neighbour, going round at either end.
            FUZZ_CHECK(count == 1 || next == (index + (forward ? 1 : count - 1)) % count);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray body =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QJsonObject reply = parseReply(body).object;
    const QJsonObject profile = readObject(reply, QStringLiteral("profile")).value_or(reply);

    checkPage(profile);
    if (const std::optional<QString> redirect = profileRedirect(profile)) {
        // Either not renumbered, or the number exactly as the service wrote it.
        FUZZ_CHECK(redirect->isEmpty() || *redirect == readText(profile, QStringLiteral("redirect")));
    }
    checkTexts(profile);
    checkPhotos(readArray(reply, QStringLiteral("photos")).value_or(QJsonArray()));

    // An index from outside the list (it changed meanwhile) still steps into it.
    const int count = static_cast<int>(size % 7);
    const int index = static_cast<int>(readInt64(reply, QStringLiteral("index")).value_or(0) % 1000003);
    for (const bool forward : {true, false}) {
        const int next = steppedPhoto(index, count, forward);
        FUZZ_CHECK(count == 0 ? next == 0 : next >= 0 && next < count);
    }
    return 0;
}
