// The composer's draft on disk: whole, private, one file per member, and never a path a service text names.
#include "shell/draft.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

// Each test gets a fresh temporary home from init(), and folder() names the drafts folder inside
// it that Drafts::folder() returns once XDG_DATA_HOME points at its "data" subfolder.
class TestDraft : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_home;
    QString folder() const { return m_home->filePath(QStringLiteral("data/Orvelle/drafts")); }

    // Reads the permission bits with lstat, which does not follow a symbolic link, masked to 0777;
    // a path that cannot be read gives 0, which no expected mode equals.
    static mode_t modeOf(const QString& path) {
        struct stat st {};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 0777) : 0;
    }

private slots:
    // The application name becomes part of the drafts folder path, as folder() and
    // folderFollowsDataHome show.
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("Orvelle")); }
    // Replacing the pointer deletes the previous test's directory, so no test sees another's
    // drafts.
    void init() { m_home = std::make_unique<QTemporaryDir>(); }

    void roundTrip_data();
    void roundTrip();
    void privateFileInPrivateFolder();
    void emptyTextRemovesTheDraft();
    void eachMemberHasOwnFile();
    void onlyMemberNumbersNameFiles_data();
    void onlyMemberNumbersNameFiles();
    void unreadableFilesGiveNothing_data();
    void unreadableFilesGiveNothing();
    void linkIsNotFollowed();
    void replacesWholeAndLeavesNoTemporaryFile();
    void folderFollowsDataHome();
};

// Draft fields are text, addressee and inReplyTo; "to" and "irt" are the columns for the last two,
// and empty strings must come back empty.
void TestDraft::roundTrip_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("irt");
    QTest::newRow("new message") << "Hello"
                                 << ""
                                 << "";
    QTest::newRow("to a member") << "Hi Ann"
                                 << "77"
                                 << "";
    QTest::newRow("an answer") << "Yes, see you"
                               << "77"
                               << "9001";
    // Newlines, quotes, a tab, a backslash and a character outside the Basic Multilingual Plane
    // must survive the file format unchanged.
    QTest::newRow("lines, quotes, non-Latin")
        << QString::fromUtf8("a\n\"b\"\t\\c\n\u00e9\u4e2d\U0001F600\n") << "5"
        << "6";
    QTest::newRow("10,000 characters") << QString(10000, QLatin1Char('x')) << "1"
                                       << "2";
}

void TestDraft::roundTrip() {
    QFETCH(QString, text);
    QFETCH(QString, to);
    QFETCH(QString, irt);
    // "1234" is the member number; save returns true on success, and load returns no value when no
    // draft can be read.
    QVERIFY(Drafts::save(folder(), QStringLiteral("1234"), Draft{text, to, irt}));
    const std::optional<Draft> back = Drafts::load(folder(), QStringLiteral("1234"));
    QVERIFY(back);
    QCOMPARE(back->text, text);
    QCOMPARE(back->addressee, to);
    QCOMPARE(back->inReplyTo, irt);
}

void TestDraft::privateFileInPrivateFolder() {
    // A folder left open by an older run or by hand is closed again.
    QVERIFY(QDir().mkpath(folder()));
    // These Qt permission flags give group and others read and search access to the folder; save
    // must narrow them again.
    QVERIFY(QFile::setPermissions(folder(), QFileDevice::Permissions(0x7755)));
    QVERIFY(Drafts::save(folder(), QStringLiteral("1234"), Draft{QStringLiteral("secret"), {}, {}}));
    // After save the folder is owner-only (0700) and the draft file is owner read-write only
    // (0600).
    QCOMPARE(modeOf(folder()), mode_t(0700));
    QCOMPARE(modeOf(Drafts::filePath(folder(), QStringLiteral("1234"))), mode_t(0600));
}

void TestDraft::emptyTextRemovesTheDraft() {
    QVERIFY(
        Drafts::save(folder(), QStringLiteral("1234"), Draft{QStringLiteral("x"), QStringLiteral("7"), {}}));
    // A save with empty text counts as success and deletes the existing file rather than writing
    // an empty draft.
    QVERIFY(Drafts::save(folder(), QStringLiteral("1234"), Draft{QString(), QStringLiteral("7"), {}}));
    QVERIFY(!QFile::exists(Drafts::filePath(folder(), QStringLiteral("1234"))));
    QVERIFY(!Drafts::load(folder(), QStringLiteral("1234")));
    // Nothing typed by a member who never typed: no folder either.
    QVERIFY(Drafts::save(m_home->filePath(QStringLiteral("other")), QStringLiteral("1"), Draft{}));
    QVERIFY(!QFile::exists(m_home->filePath(QStringLiteral("other"))));
}

// Member numbers that are prefixes of one another ("1", "11", "111") map to separate files, and
// remove touches only its own.
void TestDraft::eachMemberHasOwnFile() {
    QVERIFY(Drafts::save(folder(), QStringLiteral("1"), Draft{QStringLiteral("one"), {}, {}}));
    QVERIFY(Drafts::save(folder(), QStringLiteral("11"), Draft{QStringLiteral("eleven"), {}, {}}));
    QCOMPARE(Drafts::load(folder(), QStringLiteral("1"))->text, QStringLiteral("one"));
    QCOMPARE(Drafts::load(folder(), QStringLiteral("11"))->text, QStringLiteral("eleven"));
    QVERIFY(!Drafts::load(folder(), QStringLiteral("111")));
    Drafts::remove(folder(), QStringLiteral("1"));
    QVERIFY(!Drafts::load(folder(), QStringLiteral("1")));
    QCOMPARE(Drafts::load(folder(), QStringLiteral("11"))->text, QStringLiteral("eleven"));
}

// A member number must be a non-empty run of ASCII digits of bounded length; each row breaks that
// in one way, and 21 digits exceeds the bound.
void TestDraft::onlyMemberNumbersNameFiles_data() {
    QTest::addColumn<QString>("memberId");
    QTest::newRow("empty") << "";
    QTest::newRow("parent folder") << "../1234";
    QTest::newRow("slash") << "12/34";
    QTest::newRow("dot") << ".";
    QTest::newRow("letters") << "12a";
    QTest::newRow("space") << "12 ";
    QTest::newRow("minus") << "-1";
    QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("\u0661\u0662");
    QTest::newRow("very long") << QString(21, QLatin1Char('9'));
}

void TestDraft::onlyMemberNumbersNameFiles() {
    QFETCH(QString, memberId);
    // An empty path means the number is refused; save must fail before making any folder, so not
    // even the home's "data" folder exists afterwards.
    QVERIFY(Drafts::filePath(folder(), memberId).isEmpty());
    QVERIFY(!Drafts::save(folder(), memberId, Draft{QStringLiteral("x"), {}, {}}));
    QVERIFY(!QFile::exists(m_home->filePath(QStringLiteral("data"))));
}

// Each row is file content that load must turn into no value: empty, truncated JSON, a top-level
// array, a "text" that is not a string, or no "text".
void TestDraft::unreadableFilesGiveNothing_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("cut short") << QByteArray(R"({"text":"Hel)");
    QTest::newRow("an array") << QByteArray(R"(["text"])");
    QTest::newRow("text not a string") << QByteArray(R"({"text":5,"to":"1"})");
    QTest::newRow("no text") << QByteArray(R"({"to":"1","irt":"2"})");
}

void TestDraft::unreadableFilesGiveNothing() {
    QFETCH(QByteArray, content);
    QVERIFY(QDir().mkpath(folder()));
    // filePath is used to plant the file exactly where load will look.
    QFile file(Drafts::filePath(folder(), QStringLiteral("1234")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    QVERIFY(!Drafts::load(folder(), QStringLiteral("1234")));
}

// A draft saved straight into the home directory serves as the file that a symbolic link in the
// drafts folder points to.
void TestDraft::linkIsNotFollowed() {
    QVERIFY(Drafts::save(m_home->path(), QStringLiteral("5"), Draft{QStringLiteral("elsewhere"), {}, {}}));
    QVERIFY(QDir().mkpath(folder()));
    QVERIFY(QFile::link(Drafts::filePath(m_home->path(), QStringLiteral("5")),
                        Drafts::filePath(folder(), QStringLiteral("1234"))));
    // Load refuses to read through the link, so the other draft's text never appears as member
    // 1234's.
    QVERIFY(!Drafts::load(folder(), QStringLiteral("1234")));
    // Saving replaces the link itself; the file it pointed at stays as it was.
    QVERIFY(Drafts::save(folder(), QStringLiteral("1234"), Draft{QStringLiteral("mine"), {}, {}}));
    QCOMPARE(Drafts::load(folder(), QStringLiteral("1234"))->text, QStringLiteral("mine"));
    QCOMPARE(Drafts::load(m_home->path(), QStringLiteral("5"))->text, QStringLiteral("elsewhere"));
}

// A 5000-character draft followed by a shorter one checks that the file is replaced whole, since
// writing over it in place would leave the old tail.
void TestDraft::replacesWholeAndLeavesNoTemporaryFile() {
    QVERIFY(Drafts::save(folder(), QStringLiteral("1234"), Draft{QString(5000, QLatin1Char('a')), {}, {}}));
    QVERIFY(Drafts::save(folder(), QStringLiteral("1234"), Draft{QStringLiteral("short"), {}, {}}));
    QCOMPARE(Drafts::load(folder(), QStringLiteral("1234"))->text, QStringLiteral("short"));
    // Hidden and System also list dot-named and special entries, so any temporary file left behind
    // by the replace would show here.
    QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList{QStringLiteral("1234.json")});
}

void TestDraft::folderFollowsDataHome() {
    // Points the data home at the temporary home's "data" folder, the base folder() builds on; the
    // variable stays set for the rest of the process.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home->filePath(QStringLiteral("data"))));
    QCOMPARE(Drafts::folder(), folder());
}

QTEST_GUILESS_MAIN(TestDraft)
#include "tst_draft.moc"
