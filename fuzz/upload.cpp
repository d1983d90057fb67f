// The photo upload's pure pieces. The input is the sign-in key, a NUL, then the JPEG bytes: the body built
// from them is read back by a multipart reader written here, and must hold the two fields unchanged. The
// whole input is also read as the service's answer, and its first eight bytes as a picture size.
#include "fuzzcheck.h"
#include "upload/uploadrules.h"

#include <QList>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

const QByteArray kBoundary = uploadBoundary(QStringLiteral("3d3aadfd35f59295e75f6e41fd9bd99c28f52ded"));

struct Part {
    QByteArray headers;
    QByteArray content;
};

// Multipart as a service reads it: every delimiter is CR LF "--" boundary, a part's headers end at the
// first empty line, and the delimiter followed by "--" closes the body. No value when the body is not
// well formed or carries anything after the closing line.
std::optional<QList<Part>> readMultipart(const QByteArray& body) {
    const QByteArray delimiter = "\r\n--" + kBoundary;
    QList<Part> parts;
    qsizetype at = body.indexOf(delimiter);
    if (at != 0) return std::nullopt;
    while (true) {
        at += delimiter.size();
        if (body.mid(at) == "--\r\n") return parts;
        if (body.mid(at, 2) != "\r\n") return std::nullopt;
        at += 2;
        const qsizetype end = body.indexOf(delimiter, at);
        if (end < 0) return std::nullopt;
        const QByteArray part = body.mid(at, end - at);
        const qsizetype blank = part.indexOf("\r\n\r\n");
        if (blank < 0) return std::nullopt;
        parts.append({part.left(blank), part.mid(blank + 4)});
        at = end;
    }
}

void checkBody(const QByteArray& input) {
    const qsizetype nul = input.indexOf('\0');
    const QString key = QString::fromUtf8(nul < 0 ? input : input.left(nul));
    const QByteArray jpeg = nul < 0 ? QByteArray() : input.mid(nul + 1);
    const QByteArray keyBytes = key.toUtf8();
    const QByteArray body = uploadBody(kBoundary, key, jpeg);

    const QByteArray head =
        "\r\n--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"AUTH\"\r\n\r\n";
    const QByteArray fileHeaders =
        "Content-Disposition: form-data; name=\"SKEVupload\"; filename=\"uploadTMP.jpg\""
        "\r\nContent-Type: image/jpeg\r\nContent-Transfer-Encoding: binary";
    const QByteArray tail = "\r\n--" + kBoundary + "--\r\n";
    FUZZ_CHECK(body.startsWith(head));
    FUZZ_CHECK(body.endsWith(tail));
    FUZZ_CHECK(body.size() == head.size() + keyBytes.size() + 2 + 2 + kBoundary.size() + 2 +
                                  fileHeaders.size() + 4 + jpeg.size() + tail.size());
    FUZZ_CHECK(body.mid(body.size() - tail.size() - jpeg.size(), jpeg.size()) == jpeg);

    // A fixed boundary cannot carry content that holds its own delimiter, nor content that starts with the
    // delimiter less the line break before it; anything else reads back whole.
    const QByteArray delimiter = "\r\n--" + kBoundary;
    if (("\r\n" + keyBytes).contains(delimiter) || ("\r\n" + jpeg).contains(delimiter)) return;
    const auto parts = readMultipart(body);
    FUZZ_CHECK(parts.has_value());
    FUZZ_CHECK(parts->size() == 2);
    FUZZ_CHECK((*parts)[0].headers == "Content-Disposition: form-data; name=\"AUTH\"");
    FUZZ_CHECK((*parts)[0].content == keyBytes);
    FUZZ_CHECK((*parts)[1].headers == fileHeaders);
    FUZZ_CHECK((*parts)[1].content == jpeg);
}

void checkOutcome(const QByteArray& input) {
    const UploadOutcome outcome = uploadOutcome(input);
    FUZZ_CHECK(outcome.showLogo == input.isEmpty());
    if (outcome.showLogo) FUZZ_CHECK(outcome.text == kUploadFailed);
}

// Sides up to 2^31 - 1, as a picture's could never be; the rule must still neither overflow nor reach 0.
void checkSize(const uint8_t* data, size_t size) {
    if (size < 8) return;
    qint32 w = 0, h = 0;
    std::memcpy(&w, data, 4);
    std::memcpy(&h, data + 4, 4);
    w = w & 0x7fffffff;
    h = h & 0x7fffffff;
    if (w == 0 || h == 0) return;
    const QSize picture(w, h);
    FUZZ_CHECK(uploadSize(picture, true) == picture);
    const QSize fast = uploadSize(picture, false);
    if (w <= 600 && h <= 600) {
        FUZZ_CHECK(fast == picture);
        return;
    }
    const qint64 longer = qMax(w, h);
    const qint64 shorter = qMin(w, h);
    const qint64 newShorter = h < w ? fast.height() : fast.width();
    FUZZ_CHECK((h < w ? fast.width() : fast.height()) == 600);
    FUZZ_CHECK(newShorter >= 1 && newShorter <= 600);
    // The fraction is dropped: within one pixel below the exact side, never above it (but for the floor of
    // 1).
    FUZZ_CHECK(newShorter == 1 || newShorter * longer <= shorter * 600);
    FUZZ_CHECK((newShorter + 1) * longer > shorter * 600);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    checkBody(input);
    checkOutcome(input);
    checkSize(data, size);
    return 0;
}
