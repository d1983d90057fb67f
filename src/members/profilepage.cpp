/*
 * Builds the profile viewer's HTML page and the small rules around it. readProfileHeading and
 * profileRedirect read top-level keys. profilePage escapes or sanitizes everything the member
 * wrote through one shared MemberHtmlBudget, in display order, and wraps it in a fixed page that
 * links the stylesheet. The photo helpers number and step through photos. photoAddress and
 * isServiceResource accept only https addresses. picturesAsText swaps chosen img tags for their
 * alt text, and linkTextMisleads compares a link's visible address with its real target.
 */
#include "members/profilepage.h"

#include "members/memberhtml.h"
#include "service/names.h"
#include "service/reply.h"
#include "service/timefmt.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// A relative or host-less address fails, as does any scheme other than https.
bool isHttps(const QUrl& url) {
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

// Items separated by commas; the separators are markup, the items are the member's text.
QString tagsLine(const QString& tagtext, MemberHtmlBudget& budget) {
    // "a,b" becomes "a &bull; b". An empty tagtext gives one empty item, and a trailing comma
    // gives a trailing bullet before nothing.
    const QStringList items = tagtext.split(QLatin1Char(','));
    QStringList escaped;
    escaped.reserve(items.size());
    for (const QString& item : items)
        escaped.append(memberPlainHtml(item, &budget));
    return escaped.join(QStringLiteral(" &bull; "));
}

} // namespace

std::optional<ProfileHeading> readProfileHeading(const QJsonObject& profile) {
    const auto name = entryDisplayName(profile);
    if (!name) return std::nullopt;
    ProfileHeading heading;
    heading.name = *name;
    const auto memberId = readText(profile, QStringLiteral("memberid"));
    if (!memberId) return std::nullopt;
    heading.memberId = *memberId;
    return heading;
}

QString profileTitle(const ProfileHeading& heading) {
    return QStringLiteral("Profile Viewer: ") + heading.name + QStringLiteral(" #") + heading.memberId;
}

std::optional<QString> profileRedirect(const QJsonObject& profile) {
    const auto redirect = readText(profile, QStringLiteral("redirect"));
    if (!redirect) return std::nullopt;
    // A redirect whose leading number is not above zero, such as "0" or "", counts as none and
    // gives an empty string, so the profile is shown. A missing key gives no value, which is a key
    // error.
    return leadingNumber(*redirect) > 0 ? *redirect : QString();
}

std::optional<QString> profilePage(const QJsonObject& profile, const QString& styles,
                                   const TimestampText& timestampText) {
    const std::optional<ProfileHeading> heading = readProfileHeading(profile);
    const auto city = readText(profile, QStringLiteral("city"));
    const auto country = readText(profile, QStringLiteral("country"));
    const auto tagtext = readText(profile, QStringLiteral("tagtext"));
    const auto online = readText(profile, QStringLiteral("online"));
    // Any required key missing fails the whole page; no partial page is built.
    if (!heading || !city || !country || !tagtext || !online) return std::nullopt;

    // One budget for all the member wrote on the page, in the order it is shown.
    MemberHtmlBudget budget;
    const QString name = memberPlainHtml(heading->name, &budget);
    // With an empty city the place is just the country, otherwise "city, country"; both are
    // escaped as one text.
    const QString place =
        QStringLiteral("From ") +
        memberPlainHtml(city->isEmpty() ? *country : *city + QStringLiteral(", ") + *country, &budget);
    const QString tags = tagsLine(*tagtext, budget);

    // The caller's formatted time is escaped because it goes into the HTML unchanged otherwise.
    const auto timestamp = [&](const QString& key) -> std::optional<QString> {
        const auto value = readText(profile, key);
        if (!value) return std::nullopt;
        return timestampText(createdSeconds(*value)).toHtmlEscaped();
    };
    QString status;
    // Only an offline member needs last_logon; if it is missing then, the page fails.
    if (sameWord(*online, "y")) {
        status = QStringLiteral("Online now");
    } else {
        const auto lastLogon = timestamp(QStringLiteral("last_logon"));
        if (!lastLogon) return std::nullopt;
        status = QStringLiteral("Last logon ") + *lastLogon;
    }
    // viewdate and notes are optional: they are read only when hasValue reports them, but once
    // present a non-text value fails the page.
    if (hasValue(profile, QStringLiteral("viewdate"))) {
        const auto viewed = timestamp(QStringLiteral("viewdate"));
        if (!viewed) return std::nullopt;
        status += QStringLiteral(", viewed your profile ") + *viewed;
    }
    if (hasValue(profile, QStringLiteral("notes"))) {
        const auto notes = readText(profile, QStringLiteral("notes"));
        if (!notes) return std::nullopt;
        // Notes go through sanitizeMemberHtml rather than plain escaping, so the markup it allows
        // survives.
        status += QStringLiteral("<br /><br />Notes: ") + sanitizeMemberHtml(*notes, &budget);
    }
    const auto text = readText(profile, QStringLiteral("profile"));
    if (!text) return std::nullopt;

    // The stylesheet path is escaped because it sits inside a double-quoted attribute.
    const QChar quote = QLatin1Char('"');
    return QStringLiteral("<html><head><link rel=") + quote + QStringLiteral("stylesheet") + quote +
           QStringLiteral(" href=") + quote + styles.toHtmlEscaped() + quote +
           QStringLiteral("></head><body><h1>") + name + QStringLiteral("</h1><h2>") + place +
           QStringLiteral("</h2><p>") + tags + QStringLiteral("</p><p><em>") + status +
           QStringLiteral("</em></p><hr /><p>") + sanitizeMemberHtml(*text, &budget) +
           QStringLiteral("</p></body></html>");
}

// index is zero-based: index 0 of count 3 gives "Photo 1 of 3".
QString photoCaption(int index, int count, const QString& caption) {
    QString text = QStringLiteral("Photo ") + QString::number(index + 1) + QStringLiteral(" of ") +
                   QString::number(count);
    if (!caption.isEmpty()) text += QStringLiteral(" : ") + caption;
    return text;
}

// Stepping wraps around: forward from index 2 of 3 gives 0, and back from 0 gives 2. No photos
// gives 0.
int steppedPhoto(int index, int count, bool forward) {
    if (count <= 0) return 0;
    // An index outside the list (it changed meanwhile) goes to the end it was stepping towards.
    if (forward) return index + 1 >= count || index + 1 < 0 ? 0 : index + 1;
    // For example, stepping back from index 7 when count is 3 gives 2.
    return index - 1 < 0 || index - 1 >= count ? count - 1 : index - 1;
}

std::optional<QUrl> photoAddress(const QString& src) {
    // StrictMode rejects malformed text instead of repairing it, so such a src gives no address.
    const QUrl url(src, QUrl::StrictMode);
    if (!isHttps(url)) return std::nullopt;
    return url;
}

bool isServiceResource(const QUrl& url, const QUrl& apiBase, const QUrl& webBase) {
    if (!isHttps(url)) return false;
    const auto sameOrigin = [&](const QUrl& base) {
        // Same origin here means the same host regardless of case and the same port, with a
        // missing port counted as 443; isHttps has already checked the scheme.
        return url.host().compare(base.host(), Qt::CaseInsensitive) == 0 && url.port(443) == base.port(443);
    };
    return sameOrigin(apiBase) || sameOrigin(webBase);
}

QString picturesAsText(const QString& page, const std::function<bool(const QUrl& src)>& asText) {
    // Only tags of this exact shape match: lower-case names, double-quoted values, single spaces
    // and no closing slash. Any other img tag stays in the page.
    static const QRegularExpression picture(QStringLiteral(R"re(<img((?: [a-z]+="[^"]*")*)>)re"));
    static const QRegularExpression attribute(QStringLiteral(R"re( ([a-z]+)="([^"]*)")re"));
    QString out;
    qsizetype done = 0;
    for (auto it = picture.globalMatch(page); it.hasNext();) {
        const QRegularExpressionMatch found = it.next();
        QString src;
        QString alt; // written for a value, so good as text
        for (auto a = attribute.globalMatch(found.capturedView(1)); a.hasNext();) {
            const QRegularExpressionMatch pair = a.next();
            // src is unescaped into a real address, with &amp; last so that "&amp;lt;" ends as
            // "&lt;", not "<". alt stays escaped because it goes back into HTML.
            if (pair.capturedView(1) == QLatin1String("src"))
                src = pair.captured(2)
                          .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
                          .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
                          .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
                          .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
            else if (pair.capturedView(1) == QLatin1String("alt"))
                alt = pair.captured(2);
        }
        // Tags the predicate declines stay as they are; the text since the last replacement is
        // copied only when a tag is replaced.
        if (!asText(QUrl(src))) continue;
        out += QStringView(page).mid(done, found.capturedStart() - done);
        out += alt;
        done = found.capturedEnd();
    }
    // done is still 0 when no tag was replaced, so the page comes back unchanged.
    if (done == 0) return page;
    out += QStringView(page).mid(done);
    return out;
}

bool linkTextMisleads(const QString& text, const QUrl& target) {
    // The page puts unseen breaks into long words.
    QString shown = text;
    // Zero-width spaces are removed so that a broken-up address compares as written.
    shown.remove(QChar(0x200B));
    shown = shown.trimmed();
    const bool www = shown.startsWith(QLatin1String("www."), Qt::CaseInsensitive);
    // Only text that looks like an address is checked; any other link text never counts as
    // misleading.
    if (!www && !shown.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) &&
        !shown.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return false;
    // Compared as written for the address bar: the host in its ASCII form, "/" for no path. A text that
    // names no scheme says nothing about it.
    const auto written = [](QUrl url, bool anyScheme) {
        if (url.path().isEmpty()) url.setPath(QStringLiteral("/"));
        if (anyScheme) url.setScheme(QStringLiteral("https"));
        return url.adjusted(QUrl::NormalizePathSegments).toString(QUrl::FullyEncoded);
    };
    const QUrl said(www ? QStringLiteral("http://") + shown : shown);
    // Address-like text that does not parse counts as misleading.
    return !said.isValid() || written(said, www) != written(target, www);
}

QString misleadingLinkQuestion(const QUrl& target) {
    // The fully encoded form shows the host in ASCII and escapes in the path, so the member sees
    // the real target.
    return QStringLiteral("This link does not go to the address it shows. It goes to:\n") +
           target.toString(QUrl::FullyEncoded) + QStringLiteral("\n\nOpen it?");
}

// Only http or https addresses with a host count as web links.
bool isWebLink(const QUrl& url) {
    return url.isValid() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
           !url.host().isEmpty();
}
