#include "service/gzip.h"

#include <zlib.h>

#include <algorithm>

namespace {

// Deflate's greatest ratio of inflated to deflated bytes.
constexpr qsizetype kMaxDeflateRatio = 1032;

// The inflated size the last gzip member's trailer gives, little-endian in its last four bytes.
qsizetype trailerSize(QByteArrayView data) {
    if (data.size() < 18) return 0; // a header and a trailer at the least
    const auto byte = [&](qsizetype i) {
        return qsizetype(static_cast<unsigned char>(data[data.size() - 4 + i]));
    };
    return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}

} // namespace

std::optional<QByteArray> gunzip(QByteArrayView data, qsizetype maxSize) {
    z_stream stream{};
    // 16 + window bits: the gzip wrapper only, so raw deflate or zlib data is refused.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return std::nullopt;
    // One byte beyond the limit shows that the data goes past it.
    const qsizetype capacity = maxSize + 1;
    QByteArray out;
    // A gzip member ends with its inflated size (modulo 4 GB): room for exactly that, one byte more to see
    // the end without growing, spares a large reply a buffer twice its size and a copy. The size is only
    // a hint, taken when deflate could have reached it; the buffer doubles from there as needed.
    const qsizetype hinted = trailerSize(data);
    const qsizetype start = hinted > 0 && hinted / kMaxDeflateRatio <= data.size()
                                ? hinted + 1
                                : std::max<qsizetype>(4096, data.size() * 10);
    out.resize(std::min(capacity, start));
    qsizetype consumed = 0;
    qsizetype produced = 0;
    bool whole = false;
    while (true) {
        if (produced == out.size()) {
            if (out.size() == capacity) break;
            out.resize(std::min(capacity, out.size() * 2));
        }
        const uInt inputBefore = uInt(std::min<qsizetype>(data.size() - consumed, 1 << 30));
        const uInt roomBefore = uInt(std::min<qsizetype>(out.size() - produced, 1 << 30));
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + consumed));
        stream.avail_in = inputBefore;
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        stream.avail_out = roomBefore;
        const int rc = inflate(&stream, Z_NO_FLUSH);
        consumed += inputBefore - stream.avail_in;
        produced += roomBefore - stream.avail_out;
        if (rc == Z_STREAM_END) {
            if (consumed == data.size()) {
                whole = true;
                break;
            }
            inflateReset(&stream); // another member follows
            continue;
        }
        // Z_BUF_ERROR with room left means the input ran out before the member ended: cut short.
        const bool roomOnly = rc == Z_OK || (rc == Z_BUF_ERROR && stream.avail_out == 0);
        if (!roomOnly) break;
    }
    inflateEnd(&stream);
    if (!whole || produced > maxSize) return std::nullopt;
    out.truncate(produced);
    // The doubling may have left up to half the buffer unused; a large listing is parsed while it is held.
    if (out.capacity() - produced > produced / 8) out.squeeze();
    return out;
}
