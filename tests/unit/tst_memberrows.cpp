// Rows of the member list, where a reply keeps its members, the list titles and the order of two rows.
#include "members/memberrows.h"

#include <QJsonDocument>
#include <QTest>

namespace {

QJsonArray array(const char* json) {
    return QJsonDocument::fromJson(QByteArray(json)).array();
}

// Marks the seconds it was given, so a table can see what was formatted.
QString seconds(qint64 t) {
    return QStringLiteral("T%1").arg(t);
}

} // namespace

// Each private slot is run by QtTest in declaration order, and a slot named with a _data suffix
// supplies the rows for the slot of the same name.
class TestMemberRows : public QObject {
    Q_OBJECT
private slots:
    void buildsRows_data();
    void buildsRows();
    void keyErrorKeepsEarlierRows();
    void findsEntries_data();
    void findsEntries();
    void titles();
    void comparesCells_data();
    void comparesCells();
};

// Each row holds one member entry as raw JSON, then the cells expected in column order (mark,
// number, name, country, formatted last sign-in), the seconds kept for sorting, and whether the
// row counts as online.
void TestMemberRows::buildsRows_data() {
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QStringList>("cells"); // empty: key error
    QTest::addColumn<double>("tag");
    QTest::addColumn<bool>("online");

    // An online member's mark cell is this bullet, and an offline member's mark cell is an empty
    // string.
    const QString dot = QStringLiteral("\u2022");
    QTest::newRow("online with nickname")
        << QByteArray(
               R"({"memberid":"95","nic":"Sam","country":"UK","online":"y","last_logon":"1700000000"})")
        << QStringList{dot, "95", "Sam", "UK", "T1700000000"} << 1700000000.0 << true;
    // Both "y" and "Y" mark the member online, so the online check ignores letter case.
    QTest::newRow("online in capitals")
        << QByteArray(R"({"memberid":"95","nic":"Sam","country":"UK","online":"Y","last_logon":"5"})")
        << QStringList{dot, "95", "Sam", "UK", "T5"} << 5.0 << true;
    // With an empty nickname, the name cell is the first and last names joined by one space,
    // giving "Ann Lee".
    QTest::newRow("offline, first and last name")
        << QByteArray(
               R"({"memberid":"7","nic":"","fname":"Ann","lname":"Lee","country":"FR","online":"n","last_logon":"12"})")
        << QStringList{"", "7", "Ann Lee", "FR", "T12"} << 12.0 << false;
    // An empty first name leaves the last name alone, "Lee" and not " Lee", so the space is only
    // added between two non-empty parts.
    QTest::newRow("last name alone")
        << QByteArray(
               R"({"memberid":"7","nic":"","fname":"","lname":"Lee","country":"FR","online":"n","last_logon":"12"})")
        << QStringList{"", "7", "Lee", "FR", "T12"} << 12.0 << false;
    // An empty last_logon gives the word "never" and a tag of 0, without going through the
    // formatter, which would have produced "T0".
    QTest::newRow("never signed in")
        << QByteArray(R"({"memberid":"8","nic":"Kim","country":"","online":"n","last_logon":""})")
        << QStringList{"", "8", "Kim", "", "never"} << 0.0 << false;
    // The member number and seconds may arrive as JSON numbers, and 1021 still renders as "1021"
    // with no decimal part.
    QTest::newRow("numbers as JSON numbers")
        << QByteArray(R"({"memberid":1021,"nic":"Jo","country":"NL","online":"n","last_logon":1700000100})")
        << QStringList{"", "1021", "Jo", "NL", "T1700000100"} << 1700000100.0 << false;
    // A last_logon that is not a number reads as 0 seconds but is still formatted ("T0"), unlike
    // the empty text, which reads "never".
    QTest::newRow("last sign-in not a number")
        << QByteArray(R"({"memberid":"8","nic":"Kim","country":"DE","online":"n","last_logon":"soon"})")
        << QStringList{"", "8", "Kim", "DE", "T0"} << 0.0 << false;
    // Only the leading number of "12.75x" is read: the sort tag keeps 12.75, while the formatter
    // gets whole seconds and the cell shows "T12".
    QTest::newRow("last sign-in with a fraction")
        << QByteArray(R"({"memberid":"8","nic":"Kim","country":"DE","online":"n","last_logon":"12.75x"})")
        << QStringList{"", "8", "Kim", "DE", "T12"} << 12.75 << false;
    // When a nickname is present, fname and lname may be absent altogether without causing a key
    // error.
    QTest::newRow("names absent beside a nickname")
        << QByteArray(R"({"memberid":"9","nic":"Al","country":"IE","online":"y","last_logon":"1"})")
        << QStringList{dot, "9", "Al", "IE", "T1"} << 1.0 << true;

    // An empty cell list marks a row where the entry must be rejected as a key error.
    const QStringList keyError;
    QTest::newRow("member number missing")
        << QByteArray(R"({"nic":"Sam","country":"UK","online":"y","last_logon":"1"})") << keyError << 0.0
        << false;
    // An empty nickname makes the names required, so their absence is a key error even though
    // every other key is present.
    QTest::newRow("names missing without nickname")
        << QByteArray(R"({"memberid":"9","nic":"","country":"UK","online":"y","last_logon":"1"})") << keyError
        << 0.0 << false;
    // A country of the wrong JSON type is a key error, while an empty country text is accepted.
    QTest::newRow("country an array")
        << QByteArray(R"({"memberid":"9","nic":"Al","country":[],"online":"y","last_logon":"1"})") << keyError
        << 0.0 << false;
    // last_logon is required whatever the online value is.
    QTest::newRow("last sign-in missing while online")
        << QByteArray(R"({"memberid":"9","nic":"Al","country":"IE","online":"y"})") << keyError << 0.0
        << false;
    QTest::newRow("online an object")
        << QByteArray(R"({"memberid":"9","nic":"Al","country":"IE","online":{},"last_logon":"1"})")
        << keyError << 0.0 << false;
}

// Each entry is wrapped in a one-element array, so a rejected entry must also leave the row list
// empty.
void TestMemberRows::buildsRows() {
    QFETCH(QByteArray, entry);
    QFETCH(QStringList, cells);
    QFETCH(double, tag);
    QFETCH(bool, online);

    // The formatter is passed in as a callable, which lets the table check exactly which seconds
    // reached it.
    const MemberListing listing =
        memberRows(QJsonArray{QJsonDocument::fromJson(entry).object()}, [](qint64 t) { return seconds(t); });
    // The expected-cells list decides which branch runs: empty means expect a key error and no
    // rows at all.
    if (cells.isEmpty()) {
        QVERIFY(listing.keyError);
        QVERIFY(listing.rows.isEmpty());
        return;
    }
    QVERIFY(!listing.keyError);
    QCOMPARE(listing.rows.size(), 1);
    QCOMPARE(listing.rows[0].cells, cells);
    // The tag is compared as a double, which lets the fraction from "12.75x" show up even though
    // the cell dropped it.
    QCOMPARE(listing.rows[0].lastLogon, tag);
    QCOMPARE(listing.rows[0].online(), online);
}

// Entries are read in order, and reading stops at the first faulty one: the third entry lacks
// country, so only members 1 and 2 become rows, and member 4 after it is never added.
void TestMemberRows::keyErrorKeepsEarlierRows() {
    const MemberListing listing =
        memberRows(array(R"([{"memberid":"1","nic":"A","country":"X","online":"n","last_logon":""},
                  {"memberid":"2","nic":"B","country":"X","online":"n","last_logon":""},
                  {"memberid":"3","nic":"C","online":"n","last_logon":""},
                  {"memberid":"4","nic":"D","country":"X","online":"n","last_logon":""}])"),
                   [](qint64 t) { return seconds(t); });
    QVERIFY(listing.keyError);
    QCOMPARE(listing.rows.size(), 2);
    // Cell 1 is the number column, so "2" here shows that the kept rows are the first ones, in
    // input order.
    QCOMPARE(listing.rows[1].cells[1], QStringLiteral("2"));
}

// Each row is a whole reply object, whether it is read as a search reply or a list reply, and how
// many entries should come back.
void TestMemberRows::findsEntries_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("search");
    QTest::addColumn<int>("count"); // -1: no entries (key error)

    const QByteArray one = R"([{"memberid":"1"}])";
    // For a list reply, info "visitors" takes the visitors array, and any other info takes
    // members.
    QTest::newRow("visitors from visitors")
        << QByteArray(R"({"status":"ok","info":"visitors","visitors":[{"a":1},{"a":2}],"members":[]})")
        << false << 2;
    // Matching info against "visitors" ignores letter case.
    QTest::newRow("visitors in capitals")
        << QByteArray(R"({"status":"ok","info":"VISITORS","visitors":[{"a":1}],"members":[]})") << false << 1;
    // Info other than "visitors" reads members even when a visitors array is present, so the count
    // is 0 from the empty members array.
    QTest::newRow("other info from members")
        << QByteArray(R"({"status":"ok","info":"online","visitors":[{"a":1}],"members":[]})") << false << 0;
    // Info that is not text is not treated as missing: it falls through to the members array.
    QTest::newRow("info as a number reads members")
        << QByteArray(R"({"status":"ok","info":5,"members":[{"a":1}]})") << false << 1;
    // A list reply without info yields no entries at all, even though a members array is present.
    QTest::newRow("list without info") << QByteArray(R"({"status":"ok","members":[]})") << false << -1;
    // With info "visitors" but no visitors array, there is no fallback to members.
    QTest::newRow("visitors missing")
        << QByteArray(R"({"status":"ok","info":"visitors","members":[]})") << false << -1;
    // The chosen field must be a JSON array, and text or null yields no entries.
    QTest::newRow("members text") << QByteArray(R"({"status":"ok","info":"online","members":"none"})")
                                  << false << -1;
    QTest::newRow("members null") << QByteArray(R"({"status":"ok","info":"online","members":null})") << false
                                  << -1;
    // A single element that is not an object rejects the whole array, not just that element.
    QTest::newRow("element not an object")
        << QByteArray(R"({"status":"ok","info":"online","members":[{"a":1},7]})") << false << -1;
    QTest::newRow("element null") << QByteArray(R"({"status":"ok","info":"online","members":[null]})")
                                  << false << -1;
    // A search reply reads members whether or not info is present.
    QTest::newRow("search needs no info")
        << QByteArray(R"({"status":"ok","members":[{"a":1}]})") << true << 1;
    // A search reply ignores info "visitors" and still reads the empty members array.
    QTest::newRow("search ignores visitors")
        << QByteArray(R"({"status":"ok","info":"visitors","visitors":[{"a":1}],"members":[]})") << true << 0;
    QTest::newRow("search without members") << QByteArray(R"({"status":"ok"})") << true << -1;
    QTest::newRow("search element an array") << QByteArray(R"({"status":"ok","members":[[]]})") << true << -1;
}

void TestMemberRows::findsEntries() {
    QFETCH(QByteArray, reply);
    QFETCH(bool, search);
    QFETCH(int, count);
    // The reply kind picks the rules seen in the table: List consults info, and Search reads
    // members only.
    const std::optional<QJsonArray> entries = memberEntries(QJsonDocument::fromJson(reply).object(),
                                                            search ? MemberReply::Search : MemberReply::List);
    // Presence must match the table's sentinel, and the size is compared only when an array came
    // back.
    QCOMPARE(entries.has_value(), count >= 0);
    if (entries) QCOMPARE(entries->size(), count);
}

// Titles come only from these exact lowercase keys, while "search" and "Online" give an empty
// text, so the title lookup is case-sensitive, unlike the visitors check on entries.
void TestMemberRows::titles() {
    QCOMPARE(memberListTitle("online"), QStringLiteral("Members currently online"));
    QCOMPARE(memberListTitle("visitors"), QStringLiteral("Visitors to your profile in the last 14 days"));
    QCOMPARE(memberListTitle("recent"), QStringLiteral("Members who joined SKEV in the last 14 days"));
    QCOMPARE(memberListTitle("correspondents"),
             QStringLiteral("Members you've messaged in the last 14 days"));
    QCOMPARE(memberListTitle("search"), QString());
    QCOMPARE(memberListTitle("Online"), QString());
    // The count line always uses the plural "members", even for 1.
    QCOMPARE(membersFoundLine(0), QStringLiteral("0 members found"));
    QCOMPARE(membersFoundLine(1), QStringLiteral("1 members found"));
}

// Columns are numbered as in the rows: 0 mark, 1 number, 2 name, 3 country, 4 last sign-in. The
// order is 1, -1 or 0 for the first row against the second.
void TestMemberRows::comparesCells_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text1");
    QTest::addColumn<QString>("text2");
    QTest::addColumn<double>("tag1");
    QTest::addColumn<double>("tag2");
    QTest::addColumn<int>("order"); // 2: left to the text order

    // The number column sorts by value: 95 comes before 1021, although as text "95" sorts after
    // "1021".
    QTest::newRow("# by value, not text") << 1 << "95"
                                          << "1021" << 0.0 << 0.0 << -1;
    // Leading zeros do not count: "0100" and "100" both read 100 and are equal.
    QTest::newRow("# equal values") << 1 << "0100"
                                    << "100" << 0.0 << 0.0 << 0;
    // Only the leading digits are read, so "12abc" is 12, which is greater than 9.
    QTest::newRow("# leading number") << 1 << "12abc"
                                      << "9" << 0.0 << 0.0 << 1;
    // Text with no leading number reads 0, so "x" sorts before "1".
    QTest::newRow("# no number reads 0") << 1 << "x"
                                         << "1" << 0.0 << 0.0 << -1;
    // Column 4 ignores the texts and uses the tags: "b" with 10 seconds sorts before "a" with 20.
    QTest::newRow("last online by seconds") << 4 << "b"
                                            << "a" << 10.0 << 20.0 << -1;
    // "never" carries tag 0, so it sorts before any member whose tag is positive, whatever the
    // formatted text says.
    QTest::newRow("never is the oldest") << 4 << "never"
                                         << "01/01/1970 00:00" << 0.0 << 1.0 << -1;
    // Equal tags compare equal even when the texts differ.
    QTest::newRow("same seconds") << 4 << "x"
                                  << "y" << 5.0 << 5.0 << 0;
    // The mark, name and country columns give no key, and the table marks them with 2.
    QTest::newRow("mark by text") << 0 << ""
                                  << "x" << 0.0 << 0.0 << 2;
    QTest::newRow("nick by text") << 2 << "a"
                                  << "b" << 0.0 << 0.0 << 2;
    QTest::newRow("country by text") << 3 << "a"
                                     << "b" << 0.0 << 0.0 << 2;
}

void TestMemberRows::comparesCells() {
    QFETCH(int, column);
    QFETCH(QString, text1);
    QFETCH(QString, text2);
    QFETCH(double, tag1);
    QFETCH(double, tag2);
    QFETCH(int, order);
    // The list orders key columns by the rows' keys, the others by their texts.
    const std::optional<double> key1 = memberSortKey(column, text1, tag1);
    const std::optional<double> key2 = memberSortKey(column, text2, tag2);
    // Whether a key exists depends only on the column, so both sides must agree.
    QCOMPARE(key1.has_value(), key2.has_value());
    // 2 stands for no key, matching the table's sentinel for columns ordered by their texts.
    const int result = key1 ? (*key1 > *key2 ? 1 : (*key1 < *key2 ? -1 : 0)) : 2;
    QCOMPARE(result, order);
    // Swapping the two rows must flip the sign, which checks that the keys give a consistent order
    // both ways; for equal rows -0 is 0.
    if (key1) QCOMPARE(*key2 > *key1 ? 1 : (*key2 < *key1 ? -1 : 0), -order);
}

// QTEST_GUILESS_MAIN runs the slots under a core application with no GUI.
QTEST_GUILESS_MAIN(TestMemberRows)
#include "tst_memberrows.moc"
