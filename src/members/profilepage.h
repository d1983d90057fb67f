#pragma once

// The profile viewer's content built from service replies, without widgets: the page, the title, the
// renumbering rule, photo captions and steps, and which addresses the viewer may load or open.

#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

// The name and number a profile is shown under. No value when a key that is read is missing.
struct ProfileHeading {
    QString name; // display name: the nickname, else first and last name
    QString memberId;
};
std::optional<ProfileHeading> readProfileHeading(const QJsonObject& profile);

// "Profile Viewer: Sam #555".
QString profileTitle(const ProfileHeading& heading);

// The new number of a renumbered member: "redirect" as the service wrote it, when it reads as a number
// above 0. Empty text when the member was not renumbered; no value when "redirect" is missing.
std::optional<QString> profileRedirect(const QJsonObject& profile);

// Formats service seconds as the local abbreviated date, a space and the short time.
using TimestampText = std::function<QString(qint64 seconds)>;

// The page of a profile. Texts the member wrote as plain text (name, place, tags, dates) are escaped;
// "profile" and "notes" are HTML by design and go in sanitised (sanitizeMemberHtml). All of them share one
// budget of text and pictures, in the order the page shows them. No value when a key that is read is
// missing.
std::optional<QString> profilePage(const QJsonObject& profile, const QString& styles,
                                   const TimestampText& timestampText);

// "Photo 2 of 3", then " : " and the caption when there is one.
QString photoCaption(int index, int count, const QString& caption);

// The photo after or before index, going round at either end.
int steppedPhoto(int index, int count, bool forward);

// A photo's "src": only an https address with a host is downloaded.
std::optional<QUrl> photoAddress(const QString& src);

// Whether a picture inside the page may be loaded: https from the service's API host or website (host
// and port), so no third party learns who looked at the profile.
bool isServiceResource(const QUrl& url, const QUrl& apiBase, const QUrl& webBase);

// Whether a link in the page may go to the system browser: http or https with a host.
bool isWebLink(const QUrl& url);

// Whether a link's text is itself an address (one that begins with http:, https: or www.) that is not
// where the link goes, so that following it must ask first.
bool linkTextMisleads(const QString& text, const QUrl& target);
// The question asked before such a link is followed; it names where the link really goes.
QString misleadingLinkQuestion(const QUrl& target);

// The page with every picture whose address asText picks written as its text instead. The page is built
// from sanitised member HTML, whose pictures are written in one way only.
QString picturesAsText(const QString& page, const std::function<bool(const QUrl& src)>& asText);
