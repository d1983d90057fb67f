#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <optional>

// What the program substitutes when the service gave no usable answer.
inline constexpr char kConnectionFailed[] = R"({"status":"error","info":"Connection failed"})";

// The entries of a list in a reply, taken one at a time. A large reply keeps its list as the bytes
// that came and parses an entry only when it is taken, so the list is never held as a whole parsed
// document (60,000 messages would take five times their bytes).
class ReplyEntries {
public:
    ReplyEntries() = default;
    explicit ReplyEntries(QJsonArray entries);
    // Entries that stay in the reply's bytes: each span (begin and end in `body`, in pairs) has been
    // found to hold one valid value.
    static ReplyEntries inBody(QByteArray body, QList<qsizetype> spans);
    qsizetype size() const { return m_inBody ? m_spans.size() / 2 : m_entries.size(); }
    bool isEmpty() const { return size() == 0; }
    // Entry i, taken once: a large list lets it go.
    QJsonValue take(qsizetype i);

private:
    QJsonArray m_entries;
    QByteArray m_body;
    QList<qsizetype> m_spans; // where each entry begins and ends in m_body
    bool m_inBody = false;
};

// Replies this large keep the list a caller names apart, as its bytes. Smaller ones are parsed whole:
// each entry kept apart is parsed twice (checked, then read), which only a large reply repays. A first
// listing of 10,000 messages (2 MB) is read a third faster apart, in memory used and freed entry by entry,
// than as one document in memory the process has never touched; listed again, a quarter slower.
inline constexpr qsizetype kListApartFrom = 1 << 20;

struct ParsedReply {
    QJsonObject object;
    bool hasStatus = false; // a "status" that is text; any other type counts as none
    // The list named to parseReply, when the reply was large enough to keep it apart; `object` then
    // holds null under its key.
    std::optional<ReplyEntries> list;
};

// Parses a reply body. An empty body, and one that is not a JSON object (an error page, an array, a
// truncated transfer), are both read as the fallback reply, so callers always get an object. With
// listKey, a large reply's top-level array under that key is kept apart (what is valid JSON and what
// is not stays exactly as for the whole document).
ParsedReply parseReply(const QByteArray& body, const char* fallback = kConnectionFailed,
                       const char* listKey = nullptr, qsizetype apartFrom = kListApartFrom);

// The list under `key`: the one kept apart when there is one, else the reply's own array (taken out of
// the reply, so its entries can go as they are read). No value when it is missing or not an array.
std::optional<ReplyEntries> takeList(QJsonObject& reply, std::optional<ReplyEntries>& apart,
                                     const QString& key);

// Fixed values such as "ok" or "error" are compared without regard to letter case.
bool sameWord(const QString& a, const char* b);
QString statusOf(const QJsonObject& reply);

// The check every operation makes of its reply. "error" brings its "info" text; an "error" whose "info"
// cannot be read as text, and a "status" that is not text, are key errors; a "reauth" that is still
// there (signing in again failed) means the request was not carried out; any other status is Ok.
struct StatusCheck {
    enum Kind { Ok, Error, KeyError, NotDone } kind = KeyError;
    QString status;
    QString info;
};
StatusCheck checkStatus(const QJsonObject& reply);

// Reads a member as text: strings as they are, numbers as decimal text, and null as empty text (a
// service writes null for a value nobody filled in: a "redirect" of null is no renumbering). Anything
// else (missing, a Boolean, an array, an object) is no value, which the operations report as a key
// error. "status" is the exception: without a text there, nothing of the reply is believed.
std::optional<QString> readText(const QJsonObject& obj, const QString& key);
// Whether a member read only when it is there is there: null counts as not there.
bool hasValue(const QJsonObject& obj, const QString& key);
std::optional<QJsonObject> readObject(const QJsonObject& obj, const QString& key);
std::optional<QJsonArray> readArray(const QJsonObject& obj, const QString& key);
// A 64-bit integer from a JSON number or from text that holds one.
std::optional<qint64> readInt64(const QJsonObject& obj, const QString& key);
