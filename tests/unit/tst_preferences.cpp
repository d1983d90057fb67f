/*
 * Unit tests for the Preferences helpers, which turn the plain-text settings file into entries and
 * back. Data-driven slots pass byte arrays to parse and check the keys and values it returns,
 * while audioValue and autoLoginValue are checked on single values. compose is checked alone and
 * then fed through parse, so writer and reader must agree on line layout and on what happens to
 * line breaks inside values. The last slots call writeFile on a QTemporaryDir and check three
 * things: the file's permissions, that a failed write leaves the earlier file in place, and that
 * an empty folder path writes nothing.
 */
#include "settings/preferences.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/resource.h>

using Preferences::Key;

class TestPreferences : public QObject {
    Q_OBJECT
private slots:
    void readsValues_data();
    void readsValues();
    void audioNumber_data();
    void audioNumber();
    void autoLogin_data();
    void autoLogin();
    void oddContentDoesNotStopReading();
    void composesFourLines();
    void writerOutputReadsBack();
    void lineBreaksStayInsideTheirValue_data();
    void lineBreaksStayInsideTheirValue();
    void savedFileIsPrivate();
    void failedWriteKeepsPreviousFile();
    void missingFolderWritesNothing();
};

// Each row gives raw file bytes and the values readsValues must collect; an empty QString or list
// means the key is absent or has nothing after it. The rows show that LF, CR and CR LF each end a
// line, and that keys match in any letter case while values keep their case and spaces. A value
// also ends at a second '=', so authcode=ab=cd reads as ab.
void TestPreferences::readsValues_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("authCode");
    QTest::addColumn<QString>("autoLogin");
    QTest::addColumn<QStringList>("userNames");

    QTest::newRow("LF") << QByteArray("authcode=abcd1234\nautologin=true\nusername=Bob\naudio=1\n")
                        << "abcd1234"
                        << "true" << QStringList{"Bob"};
    QTest::newRow("CR") << QByteArray("authcode=x\rautologin=TRUE\r") << "x"
                        << "TRUE" << QStringList{};
    QTest::newRow("CR LF") << QByteArray("authcode=x\r\nusername=A\r\nusername=B\r\n") << "x" << QString()
                           << QStringList{"A", "B"};
    QTest::newRow("second = cuts the value")
        << QByteArray("authcode=ab=cd\n") << "ab" << QString() << QStringList{};
    QTest::newRow("keys ignore letter case") << QByteArray("AUTHCODE=up\nAutoLogin=yes\n") << "up"
                                             << "yes" << QStringList{};
    QTest::newRow("later line wins") << QByteArray("authcode=one\nauthcode=two\n") << "two" << QString()
                                     << QStringList{};
    QTest::newRow("spaces are kept") << QByteArray("authcode= a b \n") << " a b " << QString()
                                     << QStringList{};
    QTest::newRow("key with spaces is unknown")
        << QByteArray("authcode =x\n") << QString() << QString() << QStringList{};
    // A known key with no '=' still yields an entry with an empty value, which is why the name
    // list holds one empty name.
    QTest::newRow("known key without = is empty")
        << QByteArray("authcode\nusername\n") << QString() << QString() << QStringList{QString()};
    // The final line counts even without a line break after it.
    QTest::newRow("last line without end")
        << QByteArray("audio=2\nauthcode=zz") << "zz" << QString() << QStringList{};
    QTest::newRow("empty file") << QByteArray() << QString() << QString() << QStringList{};
}

void TestPreferences::readsValues() {
    QFETCH(QByteArray, file);
    QFETCH(QString, authCode);
    QFETCH(QString, autoLogin);
    QFETCH(QStringList, userNames);
    QString code, login;
    QStringList names;
    // Walks the entries in file order, so the last auth code and auto-login value win and the
    // later line overrides; every user name is appended.
    for (const auto& e : Preferences::parse(file)) {
        if (e.key == Key::AuthCode)
            code = e.value;
        else if (e.key == Key::AutoLogin)
            login = e.value;
        else if (e.key == Key::UserName)
            names.append(e.value);
    }
    QCOMPARE(code, authCode);
    QCOMPARE(login, autoLogin);
    QCOMPARE(names, userNames);
}

// audioValue reads an optional minus and the ASCII digits after it, stopping at the first other
// character. No leading space is skipped, and values outside int clamp to its limits, so twenty
// nines give 2147483647.
void TestPreferences::audioNumber_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("number");
    QTest::newRow("digit") << "2" << 2;
    QTest::newRow("digit then letters") << "1abc" << 1;
    QTest::newRow("letters") << "abc" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("negative") << "-3" << -3;
    QTest::newRow("leading space is no number") << " 2" << 0;
    QTest::newRow("too large saturates") << "99999999999999999999" << 2147483647;
    QTest::newRow("most negative") << "-2147483648" << int(-2147483647 - 1);
    QTest::newRow("non-ASCII digits are not digits") << QString::fromUtf8("٣") << 0;
}

void TestPreferences::audioNumber() {
    QFETCH(QString, value);
    QFETCH(int, number);
    QCOMPARE(Preferences::audioValue(value), number);
}

// Only the exact word true, in any letter case, turns auto-login on; a trailing space or another
// word such as yes reads as off.
void TestPreferences::autoLogin_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("on");
    QTest::newRow("true") << "true" << true;
    QTest::newRow("TRUE") << "TRUE" << true;
    QTest::newRow("yes") << "yes" << false;
    QTest::newRow("true with space") << "true " << false;
    QTest::newRow("empty") << "" << false;
}

void TestPreferences::autoLogin() {
    QFETCH(QString, value);
    QFETCH(bool, on);
    QCOMPARE(Preferences::autoLoginValue(value), on);
}

// An odd first line and a 200000-character line with no '=' give no entries, and reading still
// reaches the authcode line after them. The length 11 makes the array keep every byte, including a
// zero byte where a plain C string would end.
void TestPreferences::oddContentDoesNotStopReading() {
    QByteArray file("\xff\xfe\x00garbage\n", 11);
    file += QByteArray(200000, 'x') + "\n";
    file += "authcode=later\n";
    const auto entries = Preferences::parse(file);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().value, QStringLiteral("later"));
}

// compose writes four lines, in the order authcode, autologin, username, audio, even when values
// are empty. The Boolean is written as true or false, the number in decimal and the name as UTF-8
// bytes.
void TestPreferences::composesFourLines() {
    QCOMPARE(Preferences::compose(QString(), false, QString(), 0),
             QByteArray("authcode=\nautologin=false\nusername=\naudio=0\n"));
    QCOMPARE(Preferences::compose(QStringLiteral("abcd1234"), true, QStringLiteral("Zoë"), -1),
             QByteArray("authcode=abcd1234\nautologin=true\nusername=Zo\xc3\xab\naudio=-1\n"));
}

// Round trip: parse must return exactly the four composed entries in the order they were written,
// and the converters must recover the Boolean and the number.
void TestPreferences::writerOutputReadsBack() {
    const auto entries =
        Preferences::parse(Preferences::compose(QStringLiteral("c0de"), true, QStringLiteral("Ann"), 2));
    QCOMPARE(entries.size(), 4);
    QCOMPARE(entries[0].value, QStringLiteral("c0de"));
    QVERIFY(Preferences::autoLoginValue(entries[1].value));
    QCOMPARE(entries[2].value, QStringLiteral("Ann"));
    QCOMPARE(Preferences::audioValue(entries[3].value), 2);
}

// compose turns each CR or LF inside a value into a space, so a value cannot start a new line.
// Trace: the name Sam\nauthcode=other\nautologin=true becomes one username line, and parse cuts
// the value at the next '=', leaving Sam authcode. CR LF gives two spaces, so the result is Sam
// audio.
void TestPreferences::lineBreaksStayInsideTheirValue_data() {
    QTest::addColumn<QString>("authCode");
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("readAuthCode");
    QTest::addColumn<QString>("readUserName");
    QTest::newRow("name from the service with LF") << "c0de"
                                                   << "Sam\nauthcode=other\nautologin=true"
                                                   << "c0de"
                                                   << "Sam authcode";
    QTest::newRow("name with CR LF") << "c0de"
                                     << "Sam\r\naudio=2"
                                     << "c0de"
                                     << "Sam  audio";
    QTest::newRow("name with CR") << "c0de"
                                  << "Sam\rLee"
                                  << "c0de"
                                  << "Sam Lee";
    QTest::newRow("pasted auth code") << "c0de\n"
                                      << "Ann"
                                      << "c0de "
                                      << "Ann";
}

void TestPreferences::lineBreaksStayInsideTheirValue() {
    QFETCH(QString, authCode);
    QFETCH(QString, userName);
    QFETCH(QString, readAuthCode);
    QFETCH(QString, readUserName);
    // Auto-login is composed as false and audio as 1, so the checks prove the embedded text set
    // neither. The count of four proves no extra line was read.
    const auto entries = Preferences::parse(Preferences::compose(authCode, false, userName, 1));
    QCOMPARE(entries.size(), 4);
    QCOMPARE(entries[0].value, readAuthCode);
    QVERIFY(!Preferences::autoLoginValue(entries[1].value));
    QCOMPARE(entries[2].value, readUserName);
    QCOMPARE(Preferences::audioValue(entries[3].value), 1);
}

// writeFile must leave the group and other read and write bits cleared and store the bytes
// unchanged.
void TestPreferences::savedFileIsPrivate() {
    QTemporaryDir dir;
    QVERIFY(Preferences::writeFile(dir.path(), "authcode=secret\n"));
    QFile file(dir.filePath(QLatin1String(Preferences::kFileName)));
    QCOMPARE(file.permissions() &
                 (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("authcode=secret\n"));
}

void TestPreferences::failedWriteKeepsPreviousFile() {
    QTemporaryDir dir;
    const QByteArray previous =
        Preferences::compose(QStringLiteral("old12345"), true, QStringLiteral("Ann"), 1);
    QVERIFY(Preferences::writeFile(dir.path(), previous));

    // A file size limit makes the write fail part way, as a full disk would (also for root).
    std::signal(SIGXFSZ, SIG_IGN);
    // SIGXFSZ is ignored first so that going past the limit makes the write call fail instead of
    // ending the test process; the old limit is saved so it can be put back.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // 16 bytes is far below the 4096 being written, so the new content cannot fit; the earlier
    // file was written before the limit was lowered.
    small.rlim_cur = 16;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = Preferences::writeFile(dir.path(), QByteArray(4096, 'n'));
    // The limit is restored before any check, because a failing QVERIFY returns at once and would
    // otherwise leave later writes limited.
    setrlimit(RLIMIT_FSIZE, &old);

    QVERIFY(!written);
    QFile file(dir.filePath(QLatin1String(Preferences::kFileName)));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The earlier composed bytes must still be there in full, so a failed write must not leave a
    // shortened file behind.
    QCOMPARE(file.readAll(), previous);
}

void TestPreferences::missingFolderWritesNothing() {
    // An empty folder path makes writeFile return false.
    QVERIFY(!Preferences::writeFile(QString(), "authcode=x\n"));
}

// Supplies main, which runs every private slot without a GUI application.
QTEST_GUILESS_MAIN(TestPreferences)
#include "tst_preferences.moc"
