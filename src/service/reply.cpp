#include "service/reply.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <cmath>

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A walk over JSON text that only finds where values begin and end. Whether the text is valid is left
// to Qt's parser, which reads every byte of it afterwards.
struct Walk {
    const char* p;
    qsizetype n;
    qsizetype i = 0;

    void skipSpace() {
        while (i < n && isSpace(p[i]))
            ++i;
    }
    bool at(char c) {
        skipSpace();
        return i < n && p[i] == c;
    }
    // Past the string that begins at i.
    bool skipString() {
        for (++i; i < n; ++i) {
            if (p[i] == '\\')
                ++i;
            else if (p[i] == '"')
                return ++i, true;
        }
        return false;
    }
    // Past the value that begins at i. Nesting is counted, not recursed into: any depth is walked.
    bool skipValue() {
        if (i >= n) return false;
        if (p[i] == '"') return skipString();
        if (p[i] == '{' || p[i] == '[') {
            qsizetype depth = 0;
            while (i < n) {
                const char c = p[i];
                if (c == '"') {
                    if (!skipString()) return false;
                    continue;
                }
                ++i;
                if (c == '{' || c == '[')
                    ++depth;
                else if ((c == '}' || c == ']') && --depth == 0)
                    return true;
            }
            return false;
        }
        const qsizetype start = i;
        while (i < n && !isSpace(p[i]) && p[i] != ',' && p[i] != '}' && p[i] != ']')
            ++i;
        return i > start;
    }
};

// Where the top-level array under `key` lies in an object's text, and where each of its entries begins
// and ends. No value where the text is not walked as expected, or where a key is written with escapes
// or twice (only Qt's parser decides then which one counts).
struct ListSpans {
    qsizetype begin = 0;
    qsizetype end = 0;
    QList<qsizetype> entries;
};

std::optional<ListSpans> findList(const QByteArray& body, QByteArrayView key) {
    Walk w{body.constData(), body.size()};
    if (!w.at('{')) return std::nullopt;
    ++w.i;
    std::optional<ListSpans> found;
    while (w.at('"')) {
        const qsizetype nameStart = w.i + 1;
        if (!w.skipString()) return std::nullopt;
        const QByteArrayView name(w.p + nameStart, w.i - 1 - nameStart);
        if (name.contains('\\') || !w.at(':')) return std::nullopt;
        ++w.i;
        w.skipSpace();
        if (name == key) {
            if (found || !w.at('[')) return std::nullopt;
            found.emplace();
            found->begin = w.i++;
            if (!w.at(']')) {
                for (;;) {
                    w.skipSpace();
                    const qsizetype entry = w.i;
                    if (!w.skipValue()) return std::nullopt;
                    found->entries << entry << w.i;
                    if (!w.at(',')) break;
                    ++w.i;
                }
            }
            if (!w.at(']')) return std::nullopt;
            found->end = ++w.i;
        } else if (!w.skipValue()) {
            return std::nullopt;
        }
        if (!w.at(',')) break;
        ++w.i;
    }
    return w.at('}') ? found : std::nullopt;
}

// One entry of a list, parsed at the depth it has in the reply (inside an object and an array), so the
// parser's nesting limit counts as for the whole reply.
std::optional<QJsonValue> parseEntry(QByteArrayView bytes) {
    QByteArray text;
    text.reserve(bytes.size() + 9);
    text.append("{\"a\":[").append(bytes).append("]}");
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &err);
    if (err.error != QJsonParseError::NoError) return std::nullopt;
    return doc.object().value(QLatin1String("a")).toArray().at(0);
}

// An entry parseEntry has found valid, read again: an object, as most are, is parsed where it lies.
QJsonValue readEntry(QByteArrayView bytes) {
    if (bytes.startsWith('{')) {
        const QJsonDocument doc =
            QJsonDocument::fromJson(QByteArray::fromRawData(bytes.data(), bytes.size()));
        if (doc.isObject()) return doc.object();
    }
    return parseEntry(bytes).value_or(QJsonValue());
}

// The reply with the list under `key` kept apart, when that is the same as parsing the whole.
std::optional<ParsedReply> parseListApart(const QByteArray& body, const char* key) {
    const std::optional<ListSpans> spans = findList(body, key);
    if (!spans) return std::nullopt;
    // The rest of the reply, with null in the list's place.
    QJsonParseError err{};
    const QJsonDocument rest =
        QJsonDocument::fromJson(body.left(spans->begin) + "null" + body.mid(spans->end), &err);
    if (err.error != QJsonParseError::NoError || !rest.isObject() ||
        !rest.object().value(QLatin1String(key)).isNull())
        return std::nullopt;
    // Each entry is parsed once here, so that a faulty one fails the reply as it would have failed the
    // whole document; it is parsed again only when it is taken.
    for (qsizetype e = 0; e < spans->entries.size(); e += 2)
        if (!parseEntry(
                QByteArrayView(body).sliced(spans->entries[e], spans->entries[e + 1] - spans->entries[e])))
            return std::nullopt;
    ParsedReply r;
    r.object = rest.object();
    r.list = ReplyEntries::inBody(body, spans->entries);
    return r;
}

// Below this many entries a list is small enough to keep, and a copy made to let entries go would cost
// more than it saves.
constexpr qsizetype kReleaseFrom = 1000;

} // namespace

ReplyEntries::ReplyEntries(QJsonArray entries)
    : m_entries(std::move(entries)) {}

ReplyEntries ReplyEntries::inBody(QByteArray body, QList<qsizetype> spans) {
    ReplyEntries list;
    list.m_body = std::move(body);
    list.m_spans = std::move(spans);
    list.m_inBody = true;
    return list;
}

QJsonValue ReplyEntries::take(qsizetype i) {
    if (m_inBody) {
        if (i < 0 || i >= size()) return {};
        const qsizetype begin = m_spans[2 * i];
        return readEntry(QByteArrayView(m_body).sliced(begin, m_spans[2 * i + 1] - begin));
    }
    if (i < 0 || i >= m_entries.size()) return {};
    const QJsonValue entry = m_entries.at(i);
    // A large reply weighs several times its rows; each entry goes once read. Shared, the list stays whole.
    if (m_entries.size() > kReleaseFrom) m_entries[i] = QJsonValue();
    return entry;
}

std::optional<ReplyEntries> takeList(QJsonObject& reply, std::optional<ReplyEntries>& apart,
                                     const QString& key) {
    if (apart) {
        std::optional<ReplyEntries> list = std::move(apart);
        apart.reset();
        return list;
    }
    std::optional<QJsonArray> array = readArray(reply, key);
    if (!array) return std::nullopt;
    reply.remove(key); // the list alone holds its entries now
    return ReplyEntries(*std::move(array));
}

ParsedReply parseReply(const QByteArray& body, const char* fallback, const char* listKey,
                       qsizetype apartFrom) {
    if (listKey && body.size() >= apartFrom) {
        if (std::optional<ParsedReply> apart = parseListApart(body, listKey)) {
            apart->hasStatus = apart->object.value(QLatin1String("status")).isString();
            return *std::move(apart);
        }
    }
    QJsonParseError err{};
    QJsonDocument doc = QJsonDocument::fromJson(body, &err);
    if (body.isEmpty() || err.error != QJsonParseError::NoError || !doc.isObject())
        doc = QJsonDocument::fromJson(QByteArray(fallback));
    ParsedReply r;
    r.object = doc.object();
    r.hasStatus = r.object.value(QLatin1String("status")).isString();
    return r;
}

bool sameWord(const QString& a, const char* b) {
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

QString statusOf(const QJsonObject& reply) {
    return readText(reply, QStringLiteral("status")).value_or(QString());
}

StatusCheck checkStatus(const QJsonObject& reply) {
    StatusCheck check;
    const QJsonValue status = reply.value(QLatin1String("status"));
    if (!status.isString()) return check;
    check.status = status.toString();
    if (sameWord(check.status, "reauth")) {
        check.kind = StatusCheck::NotDone;
        return check;
    }
    if (!sameWord(check.status, "error")) {
        check.kind = StatusCheck::Ok;
        return check;
    }
    if (const std::optional<QString> info = readText(reply, QStringLiteral("info"))) {
        check.kind = StatusCheck::Error;
        check.info = *info;
    }
    return check;
}

static std::optional<QString> numberText(double d) {
    if (!std::isfinite(d)) return std::nullopt;
    if (d == std::floor(d) && std::fabs(d) < 9.0e15) return QString::number(static_cast<qint64>(d));
    return QString::number(d, 'g', 17);
}

std::optional<QString> readText(const QJsonObject& obj, const QString& key) {
    const QJsonValue v = obj.value(key);
    if (v.isString()) return v.toString();
    if (v.isDouble()) return numberText(v.toDouble());
    if (v.isNull()) return QString();
    return std::nullopt;
}

bool hasValue(const QJsonObject& obj, const QString& key) {
    return obj.contains(key) && !obj.value(key).isNull();
}

std::optional<QJsonObject> readObject(const QJsonObject& obj, const QString& key) {
    const QJsonValue v = obj.value(key);
    if (!v.isObject()) return std::nullopt;
    return v.toObject();
}

std::optional<QJsonArray> readArray(const QJsonObject& obj, const QString& key) {
    const QJsonValue v = obj.value(key);
    if (!v.isArray()) return std::nullopt;
    return v.toArray();
}

std::optional<qint64> readInt64(const QJsonObject& obj, const QString& key) {
    const QJsonValue v = obj.value(key);
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (!std::isfinite(d) || std::fabs(d) > 9.0e18) return std::nullopt;
        return static_cast<qint64>(d);
    }
    if (v.isString()) {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (ok) return n;
    }
    return std::nullopt;
}
