// What a message reply puts on screen, links from other members, and the mailbox menu's filing rules.
#include "messages/messagetext.h"
#include "service/endpoints.h"

#include <QJsonDocument>
#include <QTest>

namespace {

// "-" stands for "no value" in the tables.
QString shown(const std::optional<QString>& value) {
    // A present but empty value stays "", so in the tables "" and "-" mean different things.
    return value ? *value : QStringLiteral("-");
}

} // namespace

// Each _data slot feeds the slot of the same name; offersMenuItemsByView takes no table.
class TestMessageText : public QObject {
    Q_OBJECT
private slots:
    void completesAndChecksLinks_data();
    void completesAndChecksLinks();
    void readsProfileLists_data();
    void readsProfileLists();
    void readsMessageReplies_data();
    void readsMessageReplies();
    void keepsCalendarIdOneSegment_data();
    void keepsCalendarIdOneSegment();
    void offersMenuItemsByView();
    void filesOnlyWhereTheViewAllows_data();
    void filesOnlyWhereTheViewAllows();
};

// Each row gives the raw link text from a message, the text kept after completing it, and the URL
// that would be opened, in fully encoded form, or "-" when it is refused.
void TestMessageText::completesAndChecksLinks_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("opened"); // "-": never opened

    QTest::newRow("no scheme") << "www.x.org/a?b=1"
                               << "http://www.x.org/a?b=1"
                               << "http://www.x.org/a?b=1";
    // The kept text keeps its letter case, while the opened URL has its scheme and host
    // lowercased, and the path "/p" is left as it is.
    QTest::newRow("https in capitals kept") << "HTTPS://X.org/p"
                                            << "HTTPS://X.org/p"
                                            << "https://x.org/p";
    QTest::newRow("http kept") << "http://x.org"
                               << "http://x.org"
                               << "http://x.org";
    // The text does not begin with "http", so the prefix is added and the port stays with the
    // host.
    QTest::newRow("host with port") << "example.com:8080/p"
                                    << "http://example.com:8080/p"
                                    << "http://example.com:8080/p";
    // Completion only looks at the leading "http", so text carrying another scheme still gets the
    // prefix, and the result is not opened.
    QTest::newRow("file") << "file:///etc/passwd"
                          << "http://file:///etc/passwd"
                          << "-";
    QTest::newRow("javascript") << "javascript:alert(1)"
                                << "http://javascript:alert(1)"
                                << "-";
    QTest::newRow("mailto") << "mailto:a@b.org"
                            << "http://mailto:a@b.org"
                            << "-";
    QTest::newRow("ftp") << "ftp://x.org/f"
                         << "http://ftp://x.org/f"
                         << "-";
    // The prefix check is case-sensitive here, so "FILE:" is prefixed just as "file:" is.
    QTest::newRow("scheme in capitals") << "FILE:/x"
                                        << "http://FILE:/x"
                                        << "-";
    // Begins with "http", so nothing is put in front, and without a scheme it is no web address.
    QTest::newRow("http-like host") << "httpbin.org/get"
                                    << "httpbin.org/get"
                                    << "-";
    // "http:/x" begins with "http" and is kept as it is, but it has no host, so it is not opened.
    QTest::newRow("no host") << "http:/x"
                             << "http:/x"
                             << "-";
    // Empty text becomes just the prefix, which has no host and is not opened.
    QTest::newRow("empty") << ""
                           << "http://"
                           << "-";
    // Angle brackets in the host keep the link from opening, although the scheme is http.
    QTest::newRow("markup in host") << "http://exa<b>mple.org"
                                    << "http://exa<b>mple.org"
                                    << "-";
    // The help tag shows what the browser gets: the host in its ASCII form.
    QTest::newRow("international host")
        << QString::fromUtf8("http://bücher.de/ä") << QString::fromUtf8("http://bücher.de/ä")
        << "http://xn--bcher-kva.de/%C3%A4";
}

void TestMessageText::completesAndChecksLinks() {
    QFETCH(QString, value);
    QFETCH(QString, stored);
    QFETCH(QString, opened);
    const MessageLink link = messageLink(value);
    QCOMPARE(link.stored, stored);
    // The opened URL is compared fully encoded, so the host appears in its ASCII form and the path
    // is percent-encoded.
    QCOMPARE(link.openable ? link.openable->toString(QUrl::FullyEncoded) : QStringLiteral("-"), opened);
}

// The text is a JSON array of member numbers, and it is usable only when every element is a string
// or a number.
void TestMessageText::readsProfileLists_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<QStringList>("numbers");

    QTest::newRow("texts") << R"(["12","34"])" << true << QStringList{"12", "34"};
    // Numeric elements become their text without a decimal part, so 12 becomes "12".
    QTest::newRow("numbers") << "[12, 34]" << true << QStringList{"12", "34"};
    // An empty array is usable and gives an empty list, which is different from getting no list at
    // all.
    QTest::newRow("empty array") << "[]" << true << QStringList{};
    QTest::newRow("not JSON") << "12, 34" << false << QStringList{};
    QTest::newRow("empty text") << "" << false << QStringList{};
    QTest::newRow("object") << R"({"a":"12"})" << false << QStringList{};
    QTest::newRow("cut short") << R"(["12","34")" << false << QStringList{};
    // A single null, object or array element rejects the whole list.
    QTest::newRow("null element") << R"(["12",null])" << false << QStringList{};
    QTest::newRow("object element") << R"(["12",{}])" << false << QStringList{};
    QTest::newRow("nested array") << R"([["12"]])" << false << QStringList{};
}

void TestMessageText::readsProfileLists() {
    QFETCH(QString, text);
    QFETCH(bool, usable);
    QFETCH(QStringList, numbers);
    const std::optional<QStringList> profiles = referencedProfiles(text);
    QCOMPARE(profiles.has_value(), usable);
    // The numbers are compared only for a usable list, since an unusable one has no value.
    if (usable) QCOMPARE(*profiles, numbers);
}

// Each row is a whole reply, with the expected content ("-" means none), whether a key error is
// reported, and the profiles, calendar id and stored link that would be shown.
void TestMessageText::readsMessageReplies_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("keyError");
    QTest::addColumn<QString>("profiles"); // "-" hidden, else the entries joined by ","
    QTest::addColumn<QString>("calendar");
    QTest::addColumn<QString>("link");

    // Absent profiles, calendar and url give a hidden list, no calendar id and no link, without
    // any key error.
    QTest::newRow("plain") << QByteArray(R"({"message":{"content":"Hi","msgid":"9"}})") << "Hi" << false
                           << "-"
                           << "-"
                           << "-";
    // profiles is a string that itself holds a JSON array, msgid may be a number, and url is
    // completed the same way messageLink does it.
    QTest::newRow("everything") << QByteArray(
                                       R"({"message":{"content":"Hi","msgid":9,"profiles":"[\"1\",\"2\"]",
                                   "calendar":"77","url":"x.org"}})")
                                << "Hi" << false << "1,2"
                                << "77"
                                << "http://x.org";
    // "[]" gives an empty list that is still shown: the expected value is "" and not "-".
    QTest::newRow("empty profile list")
        << QByteArray(R"({"message":{"content":"","msgid":"9","profiles":"[]"}})") << "" << false << ""
        << "-"
        << "-";
    // A profiles text that is not an array hides the list, and this is not a key error.
    QTest::newRow("profiles not an array")
        << QByteArray(R"({"message":{"content":"c","msgid":"9","profiles":"12"}})") << "c" << false << "-"
        << "-"
        << "-";
    // profiles must be a string, so a real JSON array there hides the list as well.
    QTest::newRow("profiles not text")
        << QByteArray(R"({"message":{"content":"c","msgid":"9","profiles":["12"]}})") << "c" << false << "-"
        << "-"
        << "-";
    QTest::newRow("calendar null") << QByteArray(R"({"message":{"content":"c","msgid":"9","calendar":null}})")
                                   << "c" << false << "-"
                                   << "-"
                                   << "-";
    // A numeric calendar is taken as its text, while null gives no id.
    QTest::newRow("calendar number") << QByteArray(R"({"message":{"content":"c","msgid":"9","calendar":12}})")
                                     << "c" << false << "-"
                                     << "12"
                                     << "-";
    // A url of the wrong type gives no link and no key error.
    QTest::newRow("url object") << QByteArray(R"({"message":{"content":"c","msgid":"9","url":{}}})") << "c"
                                << false << "-"
                                << "-"
                                << "-";
    // A missing message object, or one of the wrong type, is a key error with no content.
    QTest::newRow("no message") << QByteArray(R"({"status":"ok"})") << "-" << true << "-"
                                << "-"
                                << "-";
    QTest::newRow("message is text") << QByteArray(R"({"message":"Hi"})") << "-" << true << "-"
                                     << "-"
                                     << "-";
    // content must be present and must be a string, or the reply is a key error.
    QTest::newRow("no content") << QByteArray(R"({"message":{"msgid":"9"}})") << "-" << true << "-"
                                << "-"
                                << "-";
    QTest::newRow("content an array")
        << QByteArray(R"({"message":{"content":[],"msgid":"9"}})") << "-" << true << "-"
        << "-"
        << "-";
    // The text is shown before the missing id stops the display.
    QTest::newRow("no msgid") << QByteArray(R"({"message":{"content":"Hi"}})") << "Hi" << true << "-"
                              << "-"
                              << "-";
}

void TestMessageText::readsMessageReplies() {
    QFETCH(QByteArray, reply);
    QFETCH(QString, content);
    QFETCH(bool, keyError);
    QFETCH(QString, profiles);
    QFETCH(QString, calendar);
    QFETCH(QString, link);
    const QJsonObject object = QJsonDocument::fromJson(reply).object();
    // An empty object would mean the JSON literal failed to parse, and every row would then look
    // like a reply with no message.
    QVERIFY(!object.isEmpty());
    const DisplayedMessage m = readDisplayedMessage(object);
    QCOMPARE(shown(m.content), content);
    QCOMPARE(m.keyError(), keyError);
    // After a key error only the content is defined, so the other fields are not checked.
    if (keyError) return;
    QCOMPARE(m.showsProfiles() ? m.profiles->join(QLatin1Char(',')) : QStringLiteral("-"), profiles);
    QCOMPARE(shown(m.calendarId), calendar);
    QCOMPARE(m.link ? m.link->stored : QStringLiteral("-"), link);
}

// Each row gives a calendar id and the page built from it under "/e/" of the base URL, or "-" when
// no page is built.
void TestMessageText::keepsCalendarIdOneSegment_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("page"); // "-": no page

    QTest::newRow("number") << "77"
                            << "https://www.skev.example/e/77";
    // Slashes are percent-encoded, so "../../admin" stays one path segment and cannot climb out of
    // "/e/".
    QTest::newRow("climbs up") << "../../admin"
                               << "https://www.skev.example/e/..%2F..%2Fadmin";
    // "?", "=" and "#" are encoded, so the id cannot add a query or a fragment.
    QTest::newRow("query and fragment") << "1?x=2#y"
                                        << "https://www.skev.example/e/1%3Fx%3D2%23y";
    // An id of exactly ".." gives no page at all.
    QTest::newRow("dot-dot") << ".."
                             << "-";
    // An empty id still gives a page, ending in the slash of an empty segment.
    QTest::newRow("empty") << ""
                           << "https://www.skev.example/e/";
}

void TestMessageText::keepsCalendarIdOneSegment() {
    QFETCH(QString, id);
    QFETCH(QString, page);
    const std::optional<QUrl> url = calendarPageUrl(QUrl(QStringLiteral("https://www.skev.example")), id);
    QCOMPARE(url ? url->toString(QUrl::FullyEncoded) : QStringLiteral("-"), page);
}

// Every view reached through indices 0 to 7 offers the same four items in this order, and only
// Sent adds Revoke at the end.
void TestMessageText::offersMenuItemsByView() {
    const QStringList four{"Inbox", "Save", "Star", "Favourite"};
    for (int index = 0; index <= 7; ++index) {
        const MailboxView view = mailboxViewAt(index);
        const QList<MenuItemSpec> items = mailboxMenuItems(view);
        QStringList texts;
        for (const MenuItemSpec& item : items)
            texts.append(item.text);
        QCOMPARE(texts, view == MailboxView::Sent ? four + QStringList{"Revoke"} : four);
    }
    // The icons come in the same order as the items, one for each.
    const QList<MenuItemSpec> sent = mailboxMenuItems(MailboxView::Sent);
    QStringList icons;
    for (const MenuItemSpec& item : sent)
        icons.append(item.icon);
    QCOMPARE(icons, (QStringList{"inbox_download.png", "folder_user.png", "folder_star.png",
                                 "folder_heart.png", "arrow_undo.png"}));
}

void TestMessageText::filesOnlyWhereTheViewAllows_data() {
    // Each row is a menu item and the action it files under in each view.
    QTest::addColumn<QString>("item");
    // The "ACTION" for the views Inbox, Sent, Starred, Favourites, History, Search and a folder (6).
    QTest::addColumn<QStringList>("actions");
    // "-" means the item files nothing in that view.
    const QString none = QStringLiteral("-");
    // Inbox files nothing in the Inbox and Sent views.
    QTest::newRow("Inbox") << "Inbox" << QStringList{none,       none,       "MSGINBOX", "MSGINBOX",
                                                     "MSGINBOX", "MSGINBOX", "MSGINBOX"};
    // Save files nothing in the Search and folder views.
    QTest::newRow("Save") << "Save"
                          << QStringList{"MSGSAVE", "MSGSAVE", "MSGSAVE", "MSGSAVE", "MSGSAVE", none, none};
    // Star and Favourite each file nothing in their own view.
    QTest::newRow("Star") << "Star" << QStringList{"MSGSTAR", "MSGSTAR", none,     "MSGSTAR",
                                                   "MSGSTAR", "MSGSTAR", "MSGSTAR"};
    QTest::newRow("Favourite") << "Favourite" << QStringList{"MSGFAVE", "MSGFAVE", "MSGFAVE", none,
                                                             "MSGFAVE", "MSGFAVE", "MSGFAVE"};
    // Revoke gives REVOKE in every view, although the menu offers it only in Sent.
    QTest::newRow("Revoke") << "Revoke" << QStringList{"REVOKE", "REVOKE", "REVOKE", "REVOKE",
                                                       "REVOKE", "REVOKE", "REVOKE"};
    QTest::newRow("unknown item") << "Delete" << QStringList{none, none, none, none, none, none, none};
    // Item names are matched case-sensitively, so "star" files nothing.
    QTest::newRow("letter case counts") << "star" << QStringList{none, none, none, none, none, none, none};
}

void TestMessageText::filesOnlyWhereTheViewAllows() {
    QFETCH(QString, item);
    QFETCH(QStringList, actions);
    // A position in the list is used as the index for mailboxViewAt, so the column order must
    // follow that mapping.
    for (int index = 0; index < actions.size(); ++index)
        QCOMPARE(shown(mailboxMenuAction(item, mailboxViewAt(index))), actions.at(index));
}

QTEST_GUILESS_MAIN(TestMessageText)
#include "tst_messagetext.moc"
