/*
 * Builds a form body. Each key and value goes to UTF-8 and is percent-encoded byte by byte, and
 * the pairs are joined with "&" in the map's key order.
 */
#include "service/formencode.h"

QByteArray formEncode(const QString& text) {
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    // Three output bytes per input byte is the longest case, so the buffer never grows.
    out.reserve(utf8.size() * 3);
    for (const char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        // "*" stays literal along with the unreserved marks; for example, "a b&é" becomes
        // "a+b%26%C3%A9".
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' ||
            b == '_' || b == '.' || b == '~' || b == '*') {
            out.append(c);
        } else if (b == ' ') {
            out.append('+');
        } else {
            out.append('%');
            out.append(hex[b >> 4]);
            out.append(hex[b & 0x0f]);
        }
    }
    return out;
}

QByteArray encodeForm(const Fields& fields) {
    QByteArray body;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        if (!body.isEmpty()) body.append('&');
        body.append(formEncode(it.key()));
        body.append('=');
        body.append(formEncode(it.value()));
    }
    return body;
}
