// Inflating gzip replies: whole data only, one member or several, and never past the size limit.
#include "service/gzip.h"

#include <QTest>

#include <zlib.h>

namespace {

// gzip (16 + window bits) or zlib data of `text`.
QByteArray deflated(const QByteArray& text, bool gzipWrapper = true) {
    z_stream s{};
    deflateInit2(&s, Z_BEST_SPEED, Z_DEFLATED, (gzipWrapper ? 16 : 0) + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound plus 32 bytes of room lets the single Z_FINISH call below finish in one pass,
    // so no loop is needed.
    QByteArray out(int(deflateBound(&s, uLong(text.size()))) + 32, Qt::Uninitialized);
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    s.avail_in = uInt(text.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = uInt(out.size());
    deflate(&s, Z_FINISH);
    // total_out is how many bytes deflate wrote; the rest of the buffer was never set and is cut
    // off.
    out.truncate(qsizetype(s.total_out));
    deflateEnd(&s);
    return out;
}

// A small reply used as the one-member payload; its size also sets the exact limit in two rows.
const QByteArray kJson = R"({"status":"ok","msglist":[{"msgid":"1","preview":"Hello"}]})";

} // namespace

class TestGzip : public QObject {
    Q_OBJECT
private slots:
    void inflates_data();
    void inflates();
    void bombStopsAtLimit();
};

void TestGzip::inflates_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<qsizetype>("limit");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<QByteArray>("text");

    const QByteArray one = deflated(kJson);
    QByteArray badChecksum = one;
    // A gzip member ends with its CRC-32 and then its uncompressed length mod 2^32, four
    // little-endian bytes each; size - 6 falls inside the CRC, so XOR with 0x55 breaks only the
    // checksum.
    badChecksum[badChecksum.size() - 6] = char(badChecksum.at(badChecksum.size() - 6) ^ 0x55);
    // 1 << 20 is 1,048,576 bytes, large enough that the output buffer must grow while inflating.
    const qsizetype big = 1 << 20;
    const QByteArray large(big, 'x');

    QTest::newRow("one member") << one << qsizetype(1000) << true << kJson;
    QTest::newRow("empty content") << deflated(QByteArray()) << qsizetype(1000) << true << QByteArray();
    // Members in a row inflate to their texts joined in order, and the limit bounds the total.
    QTest::newRow("two members in a row")
        << one + deflated("tail") << qsizetype(1000) << true << kJson + "tail";
    QTest::newRow("large, buffer grows") << deflated(large) << big << true << large;
    // The size the last member's trailer gives is less than the whole.
    QTest::newRow("large, then a small member")
        << deflated(large) + deflated("tail") << big + 4 << true << large + "tail";
    QByteArray sizeTooSmall = deflated(large);
    sizeTooSmall[sizeTooSmall.size() - 3] = char(sizeTooSmall.at(sizeTooSmall.size() - 3) - 1);
    QTest::newRow("size in the trailer too small") << sizeTooSmall << big << false << QByteArray();
    QByteArray sizeTooLarge = one;
    // The last byte is the length's most significant byte, so 0x7f claims over two billion bytes
    // while the real length is that of kJson.
    sizeTooLarge[sizeTooLarge.size() - 1] = char(0x7f);
    QTest::newRow("size in the trailer too large")
        << sizeTooLarge << qsizetype(1000) << false << QByteArray();
    // The limit is inclusive: output of exactly limit bytes is accepted, and one byte more refuses
    // the whole.
    QTest::newRow("exactly at the limit") << one << kJson.size() << true << kJson;
    QTest::newRow("one byte past the limit") << one << kJson.size() - 1 << false << QByteArray();
    QTest::newRow("cut short") << one.left(one.size() - 4) << qsizetype(1000) << false << QByteArray();
    QTest::newRow("header only") << one.left(10) << qsizetype(1000) << false << QByteArray();
    QTest::newRow("checksum wrong") << badChecksum << qsizetype(1000) << false << QByteArray();
    // Bytes after the final member that are not another gzip member make the data unusable.
    QTest::newRow("garbage after") << one + "<html>" << qsizetype(1000) << false << QByteArray();
    QTest::newRow("plain JSON") << kJson << qsizetype(1000) << false << QByteArray();
    // A zlib stream of the same text is refused: only the gzip wrapper is accepted.
    QTest::newRow("zlib, not gzip") << deflated(kJson, false) << qsizetype(1000) << false << QByteArray();
    QTest::newRow("empty") << QByteArray() << qsizetype(1000) << false << QByteArray();
}

void TestGzip::inflates() {
    QFETCH(QByteArray, data);
    QFETCH(qsizetype, limit);
    QFETCH(bool, whole);
    QFETCH(QByteArray, text);
    // gunzip returns the inflated bytes, or no value when the data is not whole and valid or would
    // exceed limit.
    const std::optional<QByteArray> inflated = gunzip(data, limit);
    QCOMPARE(inflated.has_value(), whole);
    if (whole) QCOMPARE(*inflated, text);
}

// 64 MB of zeros squeezed into a few hundred kilobytes: refused without inflating past the limit.
void TestGzip::bombStopsAtLimit() {
    // 64 << 20 is 67,108,864 zero bytes.
    const QByteArray bomb = deflated(QByteArray(64 << 20, '\0'));
    QVERIFY(bomb.size() < (1 << 20));
    QVERIFY(!gunzip(bomb, 1 << 20).has_value());
}

QTEST_GUILESS_MAIN(TestGzip)
#include "tst_gzip.moc"
