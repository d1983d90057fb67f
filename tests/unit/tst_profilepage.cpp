// The profile page piece by piece, the title, the renumbering rule, photo captions and steps, and the
// addresses the viewer may load or open.
#include "jsonchanges.h"
#include "members/memberhtml.h"
#include "members/profilepage.h"
#include "samplemember.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

// Stylesheet address passed to profilePage; every expected page links it in the head.
const QString kStyles = QStringLiteral("https://www.skev.example/api/styles.css");

// Sam with a short profile and a last sign-in that `when` below names.
QJsonObject sam(const QJsonObject& changes = {}) {
    // sampleMember gets last sign-in 100 and a one-line bold profile, then withChanges applies the
    // row's changes; rows for missing keys pass kAbsent.
    return withChanges(sampleMember({{"last_logon", "100"}, {"profile", "<b>Hi</b>"}}), changes);
}

// Builds the expected page: stylesheet link, name in h1, place in h2, tags in a paragraph, status
// in emphasis, a rule, then the profile paragraph. Only these five parts vary between rows.
QString page(const QString& name, const QString& place, const QString& tags, const QString& status,
             const QString& profile = QStringLiteral("<b>Hi</b>")) {
    return QStringLiteral("<html><head><link rel=\"stylesheet\" href=\"") + kStyles +
           QStringLiteral("\"></head><body><h1>") + name + QStringLiteral("</h1><h2>") + place +
           QStringLiteral("</h2><p>") + tags + QStringLiteral("</p><p><em>") + status +
           QStringLiteral("</em></p><hr /><p>") + profile + QStringLiteral("</p></body></html>");
}

QString when(qint64 t) {
    return QStringLiteral("D%1").arg(t);
}

} // namespace

// Each slot pair is a data table and a checker for one profilepage or memberhtml function.
class TestProfilePage : public QObject {
    Q_OBJECT
private slots:
    void buildsPage_data();
    void buildsPage();
    void readsHeading_data();
    void readsHeading();
    void readsRedirect_data();
    void readsRedirect();
    void captionsPhotos();
    void stepsRound_data();
    void stepsRound();
    void acceptsPhotoAddresses_data();
    void acceptsPhotoAddresses();
    void loadsOnlyServicePictures_data();
    void loadsOnlyServicePictures();
    void opensOnlyWebLinks_data();
    void opensOnlyWebLinks();
    void asksBeforeMisleadingLinks_data();
    void asksBeforeMisleadingLinks();
    void writesPicturesAsText();
};

// Rows give changes to Sam and the full expected page. Unchanged, Sam is online with city Leeds,
// country UK and two tags. When present, ', viewed your profile' and the view date are added to
// the status, then two breaks, Notes: and the notes.
void TestProfilePage::buildsPage_data() {
    QTest::addColumn<QJsonObject>("changes");
    QTest::addColumn<QString>("page"); // empty: key error

    const QString tags = QStringLiteral("Boots &bull; Breeches");
    QTest::newRow("online, with city") << QJsonObject{} << page("Sam", "From Leeds, UK", tags, "Online now");
    QTest::newRow("online in capitals, no city")
        << QJsonObject{{"online", "Y"}, {"city", ""}} << page("Sam", "From UK", tags, "Online now");
    QTest::newRow("offline") << QJsonObject{{"online", "n"}}
                             << page("Sam", "From Leeds, UK", tags, "Last logon D100");
    // A last sign-in that is not a number formats as 0, so the page shows D0.
    QTest::newRow("offline, not a number") << QJsonObject{{"online", "n"}, {"last_logon", "abc"}}
                                           << page("Sam", "From Leeds, UK", tags, "Last logon D0");
    QTest::newRow("viewed, then notes")
        << QJsonObject{{"viewdate", "200"}, {"notes", "<i>met at the rally</i>"}}
        << page("Sam", "From Leeds, UK", tags,
                "Online now, viewed your profile D200<br /><br />Notes: <i>met at the rally</i>");
    QTest::newRow("notes alone") << QJsonObject{{"notes", "ok"}}
                                 << page("Sam", "From Leeds, UK", tags, "Online now<br /><br />Notes: ok");
    // Tags are split on commas and joined with ' &bull; '; one tag is shown as it is, and no tags
    // leave the paragraph empty.
    QTest::newRow("three tags") << QJsonObject{{"tagtext", "a,b,c"}}
                                << page("Sam", "From Leeds, UK", "a &bull; b &bull; c", "Online now");
    QTest::newRow("one tag unchanged")
        << QJsonObject{{"tagtext", "Leather"}} << page("Sam", "From Leeds, UK", "Leather", "Online now");
    QTest::newRow("no tags") << QJsonObject{{"tagtext", ""}}
                             << page("Sam", "From Leeds, UK", "", "Online now");
    // An empty nickname falls back to first and last name, or to the last name alone when the
    // first is empty; names need not exist while a nickname is present.
    QTest::newRow("first and last name")
        << QJsonObject{{"nic", ""}} << page("Samuel Jones", "From Leeds, UK", tags, "Online now");
    QTest::newRow("last name alone") << QJsonObject{{"nic", ""}, {"fname", ""}}
                                     << page("Jones", "From Leeds, UK", tags, "Online now");
    QTest::newRow("names absent beside a nickname") << QJsonObject{{"fname", kAbsent}, {"lname", kAbsent}}
                                                    << page("Sam", "From Leeds, UK", tags, "Online now");

    // Plain texts of the member's are text, never markup; the profile itself is HTML.
    QTest::newRow("name escaped") << QJsonObject{{"nic", "<script>x</script> & Co"}}
                                  << page("&lt;script&gt;x&lt;/script&gt; &amp; Co", "From Leeds, UK", tags,
                                          "Online now");
    // City and country are escaped before they are joined, so the comma between them stays plain.
    QTest::newRow("place escaped") << QJsonObject{{"city", "<b>Leeds</b>"}, {"country", "U&K"}}
                                   << page("Sam", "From &lt;b&gt;Leeds&lt;/b&gt;, U&amp;K", tags,
                                           "Online now");
    // Each tag item is escaped on its own after splitting, so the bullet separators stay markup.
    QTest::newRow("tag items escaped, separators kept")
        << QJsonObject{{"tagtext", "<img src=x>,a&b"}}
        << page("Sam", "From Leeds, UK", "&lt;img src=x&gt; &bull; a&amp;b", "Online now");
    // Profile and notes keep allowed markup but lose the onclick attribute, the link element and
    // the file image; &amp; passes through once and is not escaped again.
    QTest::newRow("profile and notes sanitised")
        << QJsonObject{{"profile", "<p onclick=\"x\">Hi &amp; bye</p><link rel=stylesheet href=/dev/zero>"},
                       {"notes", "<u>n</u><img src=\"file:///dev/zero\">"}}
        << page("Sam", "From Leeds, UK", tags, "Online now<br /><br />Notes: <u>n</u>",
                "<p>Hi &amp; bye</p>");
    // What the member wrote shares one budget, in the order the page shows it: a name that fills it leaves
    // the rest of the member's texts out (the separators are the page's own), with one note where it ends.
    const qsizetype room = kMemberHtmlMaxText - memberHtmlCutNote().size();
    // room is the budget minus the cut note, so the note always fits. Long words get a zero-width
    // space after every kMemberHtmlMaxWord characters. So with a word limit of 10 and room of 25,
    // the name is two broken words of 11 (22 characters) plus 3 more n's.
    const QString brokenWord = QString(kMemberHtmlMaxWord, QLatin1Char('n')) + QChar(0x200B);
    // The expected name is as many full broken words as fit in room, then the remainder as plain
    // n's, then the cut note.
    const QString longName = brokenWord.repeated(room / brokenWord.size()) +
                             QString(room % brokenWord.size(), QLatin1Char('n')) + memberHtmlCutNote();
    // The name alone, 1 << 20 characters, uses the whole budget. City, country, tag items, notes
    // and profile come out empty, while the page's own From, bullet separator and Notes: stay.
    QTest::newRow("a name that fills the page")
        << QJsonObject{{"nic", QString(1 << 20, QLatin1Char('n'))}, {"notes", "seen"}}
        << page(longName, "From ", " &bull; ", "Online now<br /><br />Notes: ", "");
    // Null view date and notes count as absent, so the status has neither part.
    QTest::newRow("null viewed date and notes are not there")
        << QJsonObject{{"viewdate", QJsonValue::Null}, {"notes", QJsonValue::Null}}
        << page("Sam", "From Leeds, UK", tags, "Online now");

    // profilePage returns nothing for each of these: a field the page needs is missing or has the
    // wrong JSON type, or an offline member has no last sign-in.
    QTest::newRow("nickname missing") << QJsonObject{{"nic", kAbsent}} << QString();
    QTest::newRow("names missing") << QJsonObject{{"nic", ""}, {"lname", kAbsent}} << QString();
    QTest::newRow("member number missing") << QJsonObject{{"memberid", kAbsent}} << QString();
    QTest::newRow("city an array") << QJsonObject{{"city", QJsonArray{}}} << QString();
    QTest::newRow("country missing") << QJsonObject{{"country", kAbsent}} << QString();
    QTest::newRow("tags missing") << QJsonObject{{"tagtext", kAbsent}} << QString();
    QTest::newRow("online missing") << QJsonObject{{"online", kAbsent}} << QString();
    QTest::newRow("offline without last sign-in")
        << QJsonObject{{"online", "n"}, {"last_logon", kAbsent}} << QString();
    QTest::newRow("viewed date an object") << QJsonObject{{"viewdate", QJsonObject{}}} << QString();
    QTest::newRow("notes an object") << QJsonObject{{"notes", QJsonObject{}}} << QString();
    QTest::newRow("profile text missing") << QJsonObject{{"profile", kAbsent}} << QString();
}

void TestProfilePage::buildsPage() {
    QFETCH(QJsonObject, changes);
    QFETCH(QString, page);
    // The formatter lambda turns seconds into D text, so expected pages show the raw number that
    // was passed.
    const std::optional<QString> built = profilePage(sam(changes), kStyles, [](qint64 t) { return when(t); });
    // An empty expected page marks a row where building must fail.
    if (page.isEmpty()) {
        QVERIFY(!built);
        return;
    }
    QVERIFY(built);
    QCOMPARE(*built, page);
}

// The title is Profile Viewer:, then the name chosen as on the page, then # and the member number.
// A numeric member id prints in decimal, and the name is not escaped because the title is plain
// text.
void TestProfilePage::readsHeading_data() {
    QTest::addColumn<QJsonObject>("changes");
    QTest::addColumn<QString>("title"); // empty: key error
    QTest::newRow("nickname") << QJsonObject{} << "Profile Viewer: Sam #555";
    QTest::newRow("names") << QJsonObject{{"nic", ""}} << "Profile Viewer: Samuel Jones #555";
    QTest::newRow("no name") << QJsonObject{{"nic", ""}, {"fname", ""}, {"lname", ""}}
                             << "Profile Viewer:  #555";
    QTest::newRow("number as a number") << QJsonObject{{"memberid", 42}} << "Profile Viewer: Sam #42";
    QTest::newRow("markup is the title's text")
        << QJsonObject{{"nic", "<b>S</b>"}} << "Profile Viewer: <b>S</b> #555";
    QTest::newRow("member number missing") << QJsonObject{{"memberid", kAbsent}} << QString();
    // A Boolean nickname is a key error rather than text.
    QTest::newRow("nickname a Boolean") << QJsonObject{{"nic", true}} << QString();
}

void TestProfilePage::readsHeading() {
    QFETCH(QJsonObject, changes);
    QFETCH(QString, title);
    const std::optional<ProfileHeading> heading = readProfileHeading(sam(changes));
    // An empty expected title means no heading, so presence and text are checked together.
    QCOMPARE(heading.has_value(), !title.isEmpty());
    if (heading) QCOMPARE(profileTitle(*heading), title);
}

// profileRedirect returns empty text for no renumbering, the value as written when it reads as a
// number above 0, and nothing when the key is missing. Text is judged by its leading number but
// returned whole, so 1013 new stays intact and 0.5 counts as above 0. JSON numbers return as
// decimal text, and null means no renumbering.
void TestProfilePage::readsRedirect_data() {
    QTest::addColumn<QJsonValue>("redirect");
    QTest::addColumn<QString>("newNumber"); // "-": key error
    QTest::newRow("zero") << QJsonValue("0") << "";
    QTest::newRow("empty") << QJsonValue("") << "";
    QTest::newRow("not a number") << QJsonValue("abc") << "";
    QTest::newRow("negative") << QJsonValue("-5") << "";
    QTest::newRow("fraction above 0 is a number above 0") << QJsonValue("0.5") << "0.5";
    QTest::newRow("new number") << QJsonValue("1013") << "1013";
    QTest::newRow("number with trailing text, kept as written") << QJsonValue("1013 new") << "1013 new";
    QTest::newRow("JSON number") << QJsonValue(1013) << "1013";
    QTest::newRow("JSON zero") << QJsonValue(0) << "";
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << "-";
    QTest::newRow("null: no renumbering") << QJsonValue(QJsonValue::Null) << "";
}

void TestProfilePage::readsRedirect() {
    QFETCH(QJsonValue, redirect);
    QFETCH(QString, newNumber);
    QJsonObject profile = sam();
    // The missing row removes the key; every other row inserts its value over the sample's.
    if (redirect.isUndefined())
        profile.remove("redirect");
    else
        profile.insert("redirect", redirect);
    const std::optional<QString> read = profileRedirect(profile);
    if (newNumber == QLatin1String("-")) {
        QVERIFY(!read);
        return;
    }
    QVERIFY(read);
    QCOMPARE(*read, newNumber);
}

void TestProfilePage::captionsPhotos() {
    // Indexes start at 0 but are shown from 1, so index 2 of 3 reads Photo 3 of 3; a non-empty
    // caption follows ' : '.
    QCOMPARE(photoCaption(0, 3, QString()), QStringLiteral("Photo 1 of 3"));
    QCOMPARE(photoCaption(2, 3, QStringLiteral("At the rally")),
             QStringLiteral("Photo 3 of 3 : At the rally"));
}

// steppedPhoto wraps: forward from the last photo gives 0, and back from the first gives count -
// 1. An index past the end steps forward to 0 and back to the last, so 7 of 3 gives 0 or 2; an
// empty list gives 0.
void TestProfilePage::stepsRound_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<int>("next");
    QTest::newRow("next") << 0 << 3 << true << 1;
    QTest::newRow("next from the last") << 2 << 3 << true << 0;
    QTest::newRow("prev") << 2 << 3 << false << 1;
    QTest::newRow("prev from the first") << 0 << 3 << false << 2;
    QTest::newRow("next from beyond the list") << 7 << 3 << true << 0;
    QTest::newRow("prev from beyond the list") << 7 << 3 << false << 2;
    QTest::newRow("empty list") << 0 << 0 << true << 0;
}

void TestProfilePage::stepsRound() {
    QFETCH(int, index);
    QFETCH(int, count);
    QFETCH(bool, forward);
    QFETCH(int, next);
    QCOMPARE(steppedPhoto(index, count, forward), next);
}

// photoAddress accepts https addresses with a host on any host, and the scheme may be in any
// letter case; the http, file, relative, hostless and empty rows give nothing.
void TestProfilePage::acceptsPhotoAddresses_data() {
    QTest::addColumn<QString>("src");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("https") << "https://api.skev.example/v4/photos/members/1.jpg" << true;
    QTest::newRow("https in capitals") << "HTTPS://api.skev.example/1.jpg" << true;
    QTest::newRow("another https host") << "https://cdn.example.net/1.jpg" << true;
    QTest::newRow("http") << "http://api.skev.example/1.jpg" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("relative") << "/v4/photos/members/1.jpg" << false;
    QTest::newRow("no host") << "https:///1.jpg" << false;
    QTest::newRow("empty") << "" << false;
}

void TestProfilePage::acceptsPhotoAddresses() {
    QFETCH(QString, src);
    QFETCH(bool, accepted);
    QCOMPARE(photoAddress(src).has_value(), accepted);
}

// A picture loads only over https from exactly the API or website host, on the default port; host
// case is ignored and a written :443 equals the default. A host only ending like the service's,
// another port, http, file, data and relative addresses are refused.
void TestProfilePage::loadsOnlyServicePictures_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("loaded");
    QTest::newRow("API host") << "https://api.skev.example/v4/previews/x.jpg" << true;
    QTest::newRow("website") << "https://www.skev.example/img/a.png" << true;
    QTest::newRow("website, host in capitals, port written out")
        << "https://WWW.skev.example:443/a.png" << true;
    QTest::newRow("another host") << "https://tracker.example.com/pixel.gif" << false;
    QTest::newRow("a host ending like the service's") << "https://evil-www.skev.example/a.png" << false;
    QTest::newRow("service host, other port") << "https://www.skev.example:8443/a.png" << false;
    QTest::newRow("service host over http") << "http://www.skev.example/a.png" << false;
    QTest::newRow("local file") << "file:///home/member/secret.png" << false;
    QTest::newRow("data") << "data:image/png;base64,AAAA" << false;
    QTest::newRow("relative") << "a.png" << false;
}

void TestProfilePage::loadsOnlyServicePictures() {
    QFETCH(QString, url);
    QFETCH(bool, loaded);
    // The API and website bases are passed in, so the rule compares against them rather than
    // against fixed hosts.
    QCOMPARE(isServiceResource(QUrl(url), QUrl("https://api.skev.example"), QUrl("https://www.skev.example")),
             loaded);
}

// Only http and https links with a host open; mailto, javascript, file and hostless links do not.
void TestProfilePage::opensOnlyWebLinks_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("opened");
    QTest::newRow("https") << "https://example.com/a" << true;
    QTest::newRow("http") << "http://example.com/a" << true;
    QTest::newRow("mailto") << "mailto:a@example.com" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("file") << "file:///tmp/OrvelleProfile-x.html" << false;
    QTest::newRow("no host") << "http:///x" << false;
}

void TestProfilePage::opensOnlyWebLinks() {
    QFETCH(QString, url);
    QFETCH(bool, opened);
    QCOMPARE(isWebLink(QUrl(url)), opened);
}

// Supplies main, which runs every private slot of TestProfilePage, including slots defined below
// this line.
QTEST_GUILESS_MAIN(TestProfilePage)
void TestProfilePage::asksBeforeMisleadingLinks_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("asks");
    QTest::newRow("the address it goes to") << "https://example.org/a?b=1"
                                            << "https://example.org/a?b=1" << false;
    QTest::newRow("letter case of scheme and host") << "HTTPS://Example.ORG/a"
                                                    << "https://example.org/a" << false;
    QTest::newRow("no path and a slash") << "https://example.org"
                                         << "https://example.org/" << false;
    QTest::newRow("spaces around") << "  https://example.org/ "
                                   << "https://example.org/" << false;
    QTest::newRow("www. over http or https") << "www.example.org"
                                             << "https://www.example.org/" << false;
    QTest::newRow("unseen breaks in a long text")
        << QString::fromUtf8("https://example.org/aaaa\u200Bbbbb") << "https://example.org/aaaabbbb" << false;
    QTest::newRow("words") << "my bank"
                           << "https://evil.example/" << false;
    QTest::newRow("an address inside words") << "see https://bank.example/"
                                             << "https://evil.example/" << false;
    QTest::newRow("another host") << "https://bank.example/"
                                  << "https://evil.example/" << true;
    QTest::newRow("a host that ends like it") << "https://bank.example/"
                                              << "https://bank.example.evil.test/" << true;
    QTest::newRow("www. of another host") << "www.bank.example"
                                          << "https://evil.example/" << true;
    QTest::newRow("another path") << "https://bank.example/a"
                                  << "https://bank.example/b" << true;
    QTest::newRow("another query") << "https://bank.example/a"
                                   << "https://bank.example/a?to=evil" << true;
    QTest::newRow("another port") << "https://bank.example/"
                                  << "https://bank.example:8443/" << true;
    QTest::newRow("http shown, https taken") << "http://bank.example/"
                                             << "https://bank.example/" << true;
    QTest::newRow("a look-alike letter in the host")
        << "https://bank.example/" << QString::fromUtf8("https://b\u0430nk.example/") << true;
    QTest::newRow("a look-alike letter in the text")
        << QString::fromUtf8("https://b\u0430nk.example/") << "https://bank.example/" << true;
}

void TestProfilePage::asksBeforeMisleadingLinks() {
    QFETCH(QString, text);
    QFETCH(QString, target);
    QFETCH(bool, asks);
    QCOMPARE(linkTextMisleads(text, QUrl(target)), asks);
}

// picturesAsText swaps each img whose src the predicate accepts for its alt text and leaves the
// rest as written. src is compared after &amp; is decoded, so the first and third images match
// p.jpg?x=1&y=2 whatever the attribute order. The alt text stays escaped, and an accepted image
// without alt would simply vanish.
void TestProfilePage::writesPicturesAsText() {
    const QString page = QStringLiteral(
        "<p>a<img src=\"https://h.example/p.jpg?x=1&amp;y=2\" alt=\"me &amp; &quot;you&quot;\">"
        "b<img src=\"https://h.example/q.jpg\" width=\"20\">c"
        "<img alt=\"first\" src=\"https://h.example/p.jpg?x=1&amp;y=2\"></p>");
    // A predicate that accepts nothing leaves the page unchanged, character for character.
    QCOMPARE(picturesAsText(page, [](const QUrl&) { return false; }), page);
    QCOMPARE(
        picturesAsText(
            page,
            [](const QUrl& src) { return src == QUrl(QStringLiteral("https://h.example/p.jpg?x=1&y=2")); }),
        QStringLiteral(
            "<p>ame &amp; &quot;you&quot;b<img src=\"https://h.example/q.jpg\" width=\"20\">cfirst</p>"));
    QCOMPARE(picturesAsText(page, [](const QUrl&) { return true; }),
             QStringLiteral("<p>ame &amp; &quot;you&quot;bcfirst</p>"));
}

#include "tst_profilepage.moc"
