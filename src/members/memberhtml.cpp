#include "members/memberhtml.h"

#include "members/htmlentities.inc"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <optional>
#include <string_view>

namespace {

// What an element is to the nesting rules.
enum Flag : quint32 {
    kVoid = 1 << 0,      // no content, no end tag
    kClosesP = 1 << 1,   // its start tag ends an open paragraph
    kHeading = 1 << 2,   // h1 to h6
    kTable = 1 << 3,     //
    kSection = 1 << 4,   // thead, tbody, tfoot
    kRow = 1 << 5,       //
    kCell = 1 << 6,      // td, th
    kListItem = 1 << 7,  // li
    kDefItem = 1 << 8,   // dt, dd
    kSpecial = 1 << 9,   // ends the search for an open li, dt or dd
    kLink = 1 << 10,     // a
    kParagraph = 1 << 11 // p
};

struct Element {
    const char* name;
    quint32 flags;
};

constexpr quint32 kBlock = kClosesP | kSpecial;
constexpr Element kElements[] = {
    {"a", kLink},
    {"b", 0},
    {"big", 0},
    {"blockquote", kBlock},
    {"br", kVoid | kSpecial},
    {"center", kBlock},
    {"cite", 0},
    {"code", 0},
    {"dd", kDefItem | kBlock},
    {"div", kClosesP},
    {"dl", kBlock},
    {"dt", kDefItem | kBlock},
    {"em", 0},
    {"font", 0},
    {"h1", kHeading | kBlock},
    {"h2", kHeading | kBlock},
    {"h3", kHeading | kBlock},
    {"h4", kHeading | kBlock},
    {"h5", kHeading | kBlock},
    {"h6", kHeading | kBlock},
    {"hr", kVoid | kBlock},
    {"i", 0},
    {"img", kVoid | kSpecial},
    {"li", kListItem | kBlock},
    {"ol", kBlock},
    {"p", kParagraph | kClosesP},
    {"pre", kBlock},
    {"s", 0},
    {"small", 0},
    {"span", 0},
    {"strong", 0},
    {"sub", 0},
    {"sup", 0},
    {"table", kTable | kClosesP | kSpecial},
    {"tbody", kSection | kSpecial},
    {"td", kCell | kSpecial},
    {"tfoot", kSection | kSpecial},
    {"th", kCell | kSpecial},
    {"thead", kSection | kSpecial},
    {"tr", kRow | kSpecial},
    {"tt", 0},
    {"u", 0},
    {"ul", kBlock},
};
constexpr int indexOf(const char* name) {
    for (int i = 0; i < int(std::size(kElements)); ++i)
        if (std::string_view(kElements[i].name) == name) return i;
    return -1;
}
constexpr int kTbody = indexOf("tbody");
constexpr int kTr = indexOf("tr");
constexpr int kTd = indexOf("td");
constexpr int kImg = indexOf("img");

constexpr quint32 kTableParts = kTable | kSection | kRow | kCell;

int elementIndex(QStringView name) {
    static const QHash<QString, int> index = [] {
        QHash<QString, int> h;
        for (int i = 0; i < int(std::size(kElements)); ++i)
            h.insert(QString::fromLatin1(kElements[i].name), i);
        return h;
    }();
    return index.value(name.toString(), -1);
}

// Elements whose content is no text of the page: skipped to their end tag.
bool isRawTextDropped(QStringView name) {
    for (const char* n : {"script", "style", "iframe", "noembed", "noframes", "noscript"})
        if (name == QLatin1String(n)) return true;
    return false;
}
// Elements whose content is text up to their end tag, character references decoded.
bool isRcdata(QStringView name) {
    return name == QLatin1String("textarea") || name == QLatin1String("title");
}
// An element whose content is text up to its end tag, as written: browsers show it.
bool isRawTextShown(QStringView name) {
    return name == QLatin1String("xmp");
}

bool isSpace(QChar c) {
    const char16_t u = c.unicode();
    return u == ' ' || u == '\t' || u == '\n' || u == '\f';
}
bool isAsciiAlpha(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}
bool isAsciiAlnum(QChar c) {
    return isAsciiAlpha(c) || (c.unicode() >= '0' && c.unicode() <= '9');
}
// A character of a tag or attribute name as HTML reads it.
QChar nameChar(QChar c) {
    const char16_t u = c.unicode();
    if (u == 0) return QChar(0xFFFD);
    return (u >= 'A' && u <= 'Z') ? QChar(char16_t(u + 32)) : c;
}

const QHash<QString, QString>& namedReferences() {
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> h;
        h.reserve(qsizetype(std::size(kNamedReferences)));
        for (const NamedReference& r : kNamedReferences)
            h.insert(QString::fromLatin1(r.name), QString::fromUtf16(r.text));
        return h;
    }();
    return table;
}
constexpr qsizetype kLongestReference = 33;

// Numeric references to these stand for the Windows-1252 characters, as browsers read them.
constexpr char16_t kWindows1252[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                       0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

void appendCodePoint(QString& out, char32_t cp) {
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    else if (cp >= 0x80 && cp <= 0x9F)
        cp = kWindows1252[cp - 0x80];
    if (cp == '\r') cp = '\n'; // a carriage return is a line end, as everywhere in the input
    const char32_t one[1] = {cp};
    out += QString::fromUcs4(one, 1);
}

// Input as HTML reads it: line ends made line feeds.
QString normalisedLineEnds(QStringView html) {
    if (!html.contains(QLatin1Char('\r'))) return html.toString();
    QString out;
    out.reserve(html.size());
    for (qsizetype i = 0; i < html.size(); ++i) {
        const QChar c = html[i];
        if (c == QLatin1Char('\r')) {
            out += QLatin1Char('\n');
            if (i + 1 < html.size() && html[i + 1] == QLatin1Char('\n')) ++i;
        } else {
            out += c;
        }
    }
    return out;
}

// Text and attribute values written so that any HTML parser reads them back as they are.
void appendEscaped(QString& out, QStringView text) {
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"': // in text too, so that member text never closes a value it is put in
            out += QLatin1String("&quot;");
            break;
        case 0: // HTML drops it in text; values have it replaced when read
            break;
        default:
            out += c;
        }
    }
}

struct Attribute {
    QString name;
    QString value;
};

// Names of the attributes some allowed element keeps (and those that end an SVG or MathML picture):
// only these are read, so no number of others can push one out.
bool isKeptAttribute(const QString& name) {
    static const QSet<QString> names = [] {
        QSet<QString> set;
        for (const char* n :
             {"class", "align", "valign", "colspan", "rowspan", "width", "height", "border", "cellpadding",
              "cellspacing", "bgcolor", "color", "size", "face", "href", "name", "src", "alt"})
            set.insert(QString::fromLatin1(n));
        return set;
    }();
    return names.contains(name);
}

const Attribute* findAttribute(const QList<Attribute>& attributes, QStringView name) {
    const auto it = std::find_if(attributes.cbegin(), attributes.cend(),
                                 [&](const Attribute& a) { return a.name == name; });
    return it == attributes.cend() ? nullptr : &*it;
}

// A picture's text, cut to a length without splitting a character.
QString altText(const QString& value) {
    constexpr qsizetype kMaxAlt = 200;
    QString cut = value.left(kMaxAlt);
    if (cut.size() == kMaxAlt && cut.back().isHighSurrogate()) cut.chop(1);
    return cut;
}

// Start tags that end an SVG or MathML picture, as HTML parses it.
bool endsForeignContent(QStringView name, const QList<Attribute>& attributes) {
    for (const char* n :
         {"b",     "big",   "blockquote", "body",   "br",   "center", "code",  "dd", "div",  "dl",   "dt",
          "em",    "embed", "h1",         "h2",     "h3",   "h4",     "h5",    "h6", "head", "hr",   "i",
          "img",   "li",    "listing",    "menu",   "meta", "nobr",   "ol",    "p",  "pre",  "ruby", "s",
          "small", "span",  "strike",     "strong", "sub",  "sup",    "table", "tt", "u",    "ul",   "var"})
        if (name == QLatin1String(n)) return true;
    if (name != QLatin1String("font")) return false;
    return std::any_of(attributes.cbegin(), attributes.cend(), [](const Attribute& a) {
        return a.name == QLatin1String("color") || a.name == QLatin1String("face") ||
               a.name == QLatin1String("size");
    });
}

bool matches(const QString& value, const char* pattern) {
    // Compiled once each: a page may have two thousand elements.
    static QHash<const char*, QRegularExpression> compiled;
    auto it = compiled.find(pattern);
    if (it == compiled.end())
        it = compiled.insert(pattern,
                             QRegularExpression(QRegularExpression::anchoredPattern(QLatin1String(pattern)),
                                                QRegularExpression::CaseInsensitiveOption));
    return it->match(value).hasMatch();
}

std::optional<int> smallNumber(const QString& value, int low, int high) {
    bool ok = false;
    const int n = value.trimmed().toInt(&ok);
    if (!ok || n < low || n > high) return std::nullopt;
    return n;
}

std::optional<QString> webAddress(const QString& value, bool httpsOnly) {
    const QString trimmed = value.trimmed();
    if (trimmed.startsWith(QLatin1Char('#'))) {
        if (httpsOnly || !matches(trimmed, "#[A-Za-z0-9_.:-]{1,64}")) return std::nullopt;
        return trimmed;
    }
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) return std::nullopt;
    const QString scheme = url.scheme();
    if (scheme != QLatin1String("https") && (httpsOnly || scheme != QLatin1String("http")))
        return std::nullopt;
    const QString written = url.toString(QUrl::FullyEncoded);
    // Written as it will be read again, so that a second pass keeps it as it is.
    if (QUrl(written, QUrl::StrictMode).toString(QUrl::FullyEncoded) != written) return std::nullopt;
    return written;
}

// The value to write for an attribute of an element, or none when the attribute is dropped.
std::optional<QString> allowedValue(QLatin1String element, const QString& name, const QString& value) {
    const auto on = [&](std::initializer_list<const char*> elements) {
        for (const char* e : elements)
            if (element == QLatin1String(e)) return true;
        return false;
    };
    if (name == QLatin1String("class"))
        return matches(value, "[A-Za-z0-9_-]{1,40}( [A-Za-z0-9_-]{1,40}){0,7}") ? std::optional(value)
                                                                                : std::nullopt;
    if (name == QLatin1String("align") &&
        on({"p", "div", "h1", "h2", "h3", "h4", "h5", "h6", "table", "tr", "td", "th", "img", "hr"}))
        return matches(value, "left|right|center|justify|top|middle|bottom") ? std::optional(value.toLower())
                                                                             : std::nullopt;
    if (name == QLatin1String("valign") && on({"tr", "td", "th"}))
        return matches(value, "top|middle|bottom|baseline") ? std::optional(value.toLower()) : std::nullopt;
    if ((name == QLatin1String("colspan") || name == QLatin1String("rowspan")) && on({"td", "th"})) {
        const auto n = smallNumber(value, 1, kMemberHtmlMaxSpan);
        return n ? std::optional(QString::number(*n)) : std::nullopt;
    }
    if (name == QLatin1String("width") && on({"table", "td", "th", "img", "hr"})) {
        if (value.trimmed().endsWith(QLatin1Char('%'))) {
            const auto n = smallNumber(value.trimmed().chopped(1), 1, 100);
            return n ? std::optional(QString::number(*n) + QLatin1Char('%')) : std::nullopt;
        }
        const auto n = smallNumber(value, 1, kMemberHtmlMaxPixels);
        return n ? std::optional(QString::number(*n)) : std::nullopt;
    }
    if (name == QLatin1String("height") && on({"img"})) {
        const auto n = smallNumber(value, 1, kMemberHtmlMaxPixels);
        return n ? std::optional(QString::number(*n)) : std::nullopt;
    }
    if ((name == QLatin1String("border") || name == QLatin1String("cellpadding") ||
         name == QLatin1String("cellspacing")) &&
        on({"table"})) {
        const auto n = smallNumber(value, 0, 20);
        return n ? std::optional(QString::number(*n)) : std::nullopt;
    }
    if ((name == QLatin1String("bgcolor") && on({"table", "tr", "td", "th"})) ||
        (name == QLatin1String("color") && on({"font"})))
        return matches(value, "#[0-9a-f]{3}|#[0-9a-f]{6}|[a-z]{1,20}") ? std::optional(value.toLower())
                                                                       : std::nullopt;
    if (name == QLatin1String("size") && on({"font"}))
        return matches(value, "[+-]?[1-7]") ? std::optional(value) : std::nullopt;
    if (name == QLatin1String("face") && on({"font"}))
        return matches(value, "[A-Za-z0-9 ,_-]{1,100}") ? std::optional(value) : std::nullopt;
    if (name == QLatin1String("href") && on({"a"})) return webAddress(value, false);
    if (name == QLatin1String("name") && on({"a"}))
        return matches(value, "[A-Za-z0-9_.:-]{1,64}") ? std::optional(value) : std::nullopt;
    if (name == QLatin1String("src") && on({"img"})) return webAddress(value, true);
    if (name == QLatin1String("alt") && on({"img"})) return altText(value);
    return std::nullopt;
}

constexpr QChar kBreak(0x200B); // zero width space: a place to break a line, unseen

class Sanitiser {
public:
    Sanitiser(QStringView html, MemberHtmlBudget& budget)
        : m_in(normalisedLineEnds(html))
        , m_budget(budget)
        // The note must fit as well, so that the page it ends is within the budget when read again.
        , m_room(std::max<qsizetype>(0, budget.text - memberHtmlCutNote().size())) {
        m_out.reserve(std::min(m_in.size(), m_room) + m_in.size() / 8);
    }

    QString run() {
        const qsizetype room = m_room;
        while (!m_cut && m_pos < m_in.size()) {
            const qsizetype lt = m_in.indexOf(QLatin1Char('<'), m_pos);
            const qsizetype end = lt < 0 ? m_in.size() : lt;
            if (end > m_pos) {
                // Decoded only as far as the page has room, so a long text costs no more than a short one.
                qsizetype used = end - m_pos;
                text(decoded(QStringView(m_in).mid(m_pos, end - m_pos), false, m_room + 1, &used));
                m_pos += used;
                if (m_cut) break;
            }
            m_pos = end;
            if (m_pos >= m_in.size()) break;
            markup();
        }
        while (!m_stack.isEmpty())
            pop();
        m_budget.text -= room - m_room;
        return m_out;
    }

private:
    QChar at(qsizetype i) const { return i < m_in.size() ? m_in[i] : QChar(); }
    bool atEnd(qsizetype i) const { return i >= m_in.size(); }

    // Character references decoded, as in text (or in an attribute value, where a name without ";"
    // followed by "=" or a letter or digit is left as written). With a limit, decoding stops once that
    // many characters other than NUL are out, and `consumed` tells how much of s was read.
    QString decoded(QStringView s, bool inAttribute, qsizetype limit = -1,
                    qsizetype* consumed = nullptr) const {
        if (!s.contains(QLatin1Char('&')) && (limit < 0 || s.size() <= limit)) return s.toString();
        QString out;
        out.reserve(limit < 0 ? s.size() : std::min(s.size(), limit));
        qsizetype nuls = 0;
        qsizetype i = 0;
        while (i < s.size()) {
            if (limit >= 0 && out.size() - nuls >= limit) break;
            const QChar c = s[i];
            if (c != QLatin1Char('&')) {
                if (c.unicode() == 0) ++nuls;
                out += c;
                ++i;
                continue;
            }
            const qsizetype start = i + 1;
            if (start < s.size() && s[start] == QLatin1Char('#')) {
                qsizetype j = start + 1;
                const bool hex = j < s.size() && (s[j] == QLatin1Char('x') || s[j] == QLatin1Char('X'));
                if (hex) ++j;
                const qsizetype digitsStart = j;
                char32_t value = 0;
                bool overflow = false;
                while (j < s.size()) {
                    const char16_t u = s[j].unicode();
                    int d = -1;
                    if (u >= '0' && u <= '9')
                        d = u - '0';
                    else if (hex && u >= 'a' && u <= 'f')
                        d = u - 'a' + 10;
                    else if (hex && u >= 'A' && u <= 'F')
                        d = u - 'A' + 10;
                    if (d < 0) break;
                    if (!overflow) {
                        value = value * (hex ? 16 : 10) + char32_t(d);
                        if (value > 0x10FFFF) overflow = true;
                    }
                    ++j;
                }
                if (j == digitsStart) { // no digits: as written
                    out += c;
                    ++i;
                    continue;
                }
                if (j < s.size() && s[j] == QLatin1Char(';')) ++j;
                appendCodePoint(out, overflow ? 0x110000 : value);
                i = j;
                continue;
            }
            // The longest name of the table that the text starts with.
            qsizetype run = 0;
            while (start + run < s.size() && run < kLongestReference && isAsciiAlnum(s[start + run]))
                ++run;
            const bool semicolon = start + run < s.size() && s[start + run] == QLatin1Char(';');
            const QHash<QString, QString>& table = namedReferences();
            bool found = false;
            for (qsizetype len = run + (semicolon ? 1 : 0); len > 0; --len) {
                const auto hit = table.constFind(s.mid(start, len).toString());
                if (hit == table.cend()) continue;
                const bool withSemicolon = s[start + len - 1] == QLatin1Char(';');
                if (inAttribute && !withSemicolon && start + len < s.size() &&
                    (isAsciiAlnum(s[start + len]) || s[start + len] == QLatin1Char('=')))
                    break;
                out += *hit;
                i = start + len;
                found = true;
                break;
            }
            if (!found) {
                out += c;
                ++i;
            }
        }
        if (consumed) *consumed = i;
        return out;
    }

    // After "<" at m_pos.
    void markup() {
        const qsizetype p = m_pos + 1;
        const QChar c = at(p);
        if (isAsciiAlpha(c)) return tag(p, false);
        if (c == QLatin1Char('/')) {
            const QChar d = at(p + 1);
            if (isAsciiAlpha(d)) return tag(p + 1, true);
            if (d == QLatin1Char('>')) {
                m_pos = p + 2;
                return;
            }
            if (atEnd(p + 1)) {
                text(QStringLiteral("</"));
                m_pos = p + 1;
                return;
            }
            return bogusComment(p + 1);
        }
        if (c == QLatin1Char('!')) {
            if (at(p + 1) == QLatin1Char('-') && at(p + 2) == QLatin1Char('-')) return comment(p + 3);
            if (m_foreign > 0 && QStringView(m_in).mid(p + 1, 7) == QLatin1String("[CDATA["))
                return cdata(p + 8);
            return bogusComment(p + 1);
        }
        if (c == QLatin1Char('?')) return bogusComment(p);
        text(QStringLiteral("<"));
        m_pos = p;
    }

    // After "<![CDATA[" inside an SVG or MathML picture: text up to "]]>", as written.
    void cdata(qsizetype from) {
        const qsizetype close = m_in.indexOf(QLatin1String("]]>"), from);
        const qsizetype end = close < 0 ? m_in.size() : close;
        QString content = QStringView(m_in).mid(from, end - from).toString();
        content.replace(QChar(0), QChar(0xFFFD));
        text(content);
        m_pos = close < 0 ? m_in.size() : close + 3;
    }

    void bogusComment(qsizetype from) {
        const qsizetype gt = m_in.indexOf(QLatin1Char('>'), from);
        m_pos = gt < 0 ? m_in.size() : gt + 1;
    }

    // After "<!--".
    void comment(qsizetype from) {
        // "<!-->" and "<!--->" are empty comments.
        if (at(from) == QLatin1Char('>')) {
            m_pos = from + 1;
            return;
        }
        if (at(from) == QLatin1Char('-') && at(from + 1) == QLatin1Char('>')) {
            m_pos = from + 2;
            return;
        }
        qsizetype i = from;
        while (true) {
            const qsizetype dashes = m_in.indexOf(QLatin1String("--"), i);
            if (dashes < 0) {
                m_pos = m_in.size();
                return;
            }
            qsizetype j = dashes + 2;
            while (at(j) == QLatin1Char('-'))
                ++j;
            if (at(j) == QLatin1Char('>')) {
                m_pos = j + 1;
                return;
            }
            if (at(j) == QLatin1Char('!') && at(j + 1) == QLatin1Char('>')) {
                m_pos = j + 2;
                return;
            }
            i = j; // an end can only begin after this run of dashes: each dash is looked at once
        }
    }

    // A start or end tag whose name begins at `from`. A tag cut off by the end of the input is dropped.
    void tag(qsizetype from, bool isEnd) {
        qsizetype i = from;
        QString name;
        while (!atEnd(i) && !isSpace(m_in[i]) && m_in[i] != QLatin1Char('/') && m_in[i] != QLatin1Char('>')) {
            name += nameChar(m_in[i]);
            ++i;
        }
        QList<Attribute> attributes;
        // Values are read only for a tag that may still be written: past the element cap only names matter.
        const bool wanted = !isEnd && m_elements < kMemberHtmlMaxElements;
        bool selfClosing = false;
        while (true) {
            const qsizetype gap = i;
            while (!atEnd(i) && (isSpace(m_in[i]) || m_in[i] == QLatin1Char('/')))
                ++i;
            if (atEnd(i)) {
                m_pos = m_in.size();
                return;
            }
            if (m_in[i] == QLatin1Char('>')) {
                // "/>" outside a value: an SVG or MathML picture written so holds nothing.
                selfClosing = i > gap && m_in[i - 1] == QLatin1Char('/');
                ++i;
                break;
            }
            QString attrName;
            attrName += nameChar(m_in[i]); // a first "=" belongs to the name
            ++i;
            while (!atEnd(i) && !isSpace(m_in[i]) && m_in[i] != QLatin1Char('/') &&
                   m_in[i] != QLatin1Char('>') && m_in[i] != QLatin1Char('=')) {
                attrName += nameChar(m_in[i]);
                ++i;
            }
            qsizetype k = i;
            while (!atEnd(k) && isSpace(m_in[k]))
                ++k;
            QString value;
            if (at(k) == QLatin1Char('=')) {
                ++k;
                while (!atEnd(k) && isSpace(m_in[k]))
                    ++k;
                if (atEnd(k)) {
                    m_pos = m_in.size();
                    return;
                }
                const QChar q = m_in[k];
                if (q == QLatin1Char('"') || q == QLatin1Char('\'')) {
                    const qsizetype close = m_in.indexOf(q, k + 1);
                    if (close < 0) {
                        m_pos = m_in.size();
                        return;
                    }
                    if (wanted) value = decoded(QStringView(m_in).mid(k + 1, close - k - 1), true);
                    k = close + 1;
                } else if (q != QLatin1Char('>')) {
                    const qsizetype vstart = k;
                    while (!atEnd(k) && !isSpace(m_in[k]) && m_in[k] != QLatin1Char('>'))
                        ++k;
                    if (wanted) value = decoded(QStringView(m_in).mid(vstart, k - vstart), true);
                }
                i = k;
            }
            value.replace(QChar(0), QChar(0xFFFD));
            // The first of a name counts. Only the names some element keeps are held, a few at most, so a
            // tag with a million attributes takes a million steps to read, not a million squared.
            if (wanted && isKeptAttribute(attrName) && !findAttribute(attributes, attrName))
                attributes.append({attrName, value});
        }
        m_pos = i;
        if (isEnd)
            endTag(name);
        else
            startTag(name, attributes, selfClosing);
    }

    // Skips to the end tag of `name`; its content is returned as it stands.
    QStringView rawContent(const QString& name) {
        qsizetype i = m_pos;
        while (true) {
            const qsizetype lt = m_in.indexOf(QLatin1String("</"), i);
            if (lt < 0) {
                const QStringView content = QStringView(m_in).mid(m_pos);
                m_pos = m_in.size();
                return content;
            }
            const qsizetype after = lt + 2 + name.size();
            if (QStringView(m_in).mid(lt + 2, name.size()).compare(name, Qt::CaseInsensitive) == 0 &&
                !atEnd(after) &&
                (isSpace(m_in[after]) || m_in[after] == QLatin1Char('/') ||
                 m_in[after] == QLatin1Char('>'))) {
                const QStringView content = QStringView(m_in).mid(m_pos, lt - m_pos);
                m_pos = lt; // the end tag is read as a tag, attributes and all
                return content;
            }
            i = lt + 2;
        }
    }

    void startTag(const QString& name, const QList<Attribute>& attributes, bool selfClosing) {
        // Inside an SVG or MathML picture a <style> or <script> is no raw text: HTML reads on through
        // it, and a tag that ends the picture (a <table>, a <p>) brings back the page's own text.
        if (name == QLatin1String("svg") || name == QLatin1String("math")) {
            if (!selfClosing) ++m_foreign;
            return;
        }
        if (m_foreign > 0 && endsForeignContent(name, attributes)) m_foreign = 0;
        if (m_foreign == 0 && isRawTextDropped(name)) {
            rawContent(name);
            return;
        }
        if (m_foreign == 0 && isRawTextShown(name)) {
            QString content = rawContent(name).toString();
            content.replace(QChar(0), QChar(0xFFFD));
            text(content);
            return;
        }
        if (m_foreign == 0 && isRcdata(name)) {
            QString content = decoded(rawContent(name), false);
            content.replace(QChar(0), QChar(0xFFFD));
            text(content);
            return;
        }
        if (m_foreign == 0 && name == QLatin1String("plaintext")) {
            text(QStringView(m_in).mid(m_pos));
            m_pos = m_in.size();
            return;
        }
        const int index = elementIndex(name);
        if (index < 0) return;
        const quint32 flags = kElements[index].flags;

        if (flags & kTableParts) {
            if (m_droppedTables > 0) {
                if (flags & kTable) ++m_droppedTables;
                return;
            }
            tablePart(index, attributes);
            return;
        }
        // A picture without an address it may have is no picture, nor one past the page's budget: its text
        // stands in for it.
        std::optional<QString> picture;
        if (index == kImg) {
            const Attribute* src = findAttribute(attributes, u"src");
            if (src) picture = webAddress(src->value, true);
            if (!picture ||
                (m_budget.pictures.size() >= kMemberHtmlMaxPictures && !m_budget.pictures.contains(*picture)))
                return pictureText(attributes);
        }
        // Anything else between rows goes into a cell of its own.
        if (inTableContext() && !openCell()) closeTable();
        impliedEnds(flags);
        if (open(index, attributes)) {
            if (picture) m_budget.pictures.insert(*picture);
        } else if (picture) {
            pictureText(attributes);
        }
        if (name == QLatin1String("pre")) {
            if (at(m_pos) == QLatin1Char('\n')) ++m_pos;
        }
    }

    void pictureText(const QList<Attribute>& attributes) {
        if (const Attribute* alt = findAttribute(attributes, u"alt")) text(altText(alt->value));
    }

    // tbody, tr, td and the like, and tables. False when the tag is dropped.
    bool tablePart(int index, const QList<Attribute>& attributes) {
        const quint32 flags = kElements[index].flags;
        if (flags & kTable) {
            // A table straight inside a table ends the one before, as in HTML.
            if (inTableContext()) closeTable();
            impliedEnds(flags);
            if (tablesOpen() >= kMemberHtmlMaxTableDepth || !open(index, attributes)) {
                ++m_droppedTables;
                return false;
            }
            return true;
        }
        const qsizetype table = nearest(kTable, 0);
        if (table < 0) return false; // rows and cells outside a table are no table
        if (flags & kSection) {
            popTo(table + 1);
            return open(index, attributes);
        }
        if (flags & kRow) {
            while (m_stack.size() > table + 1 && !(kElements[m_stack.last()].flags & kSection))
                pop();
            if (top() == table && !open(kTbody, {})) return false;
            return open(index, attributes);
        }
        // A cell: after the cell before, in a row.
        popToRowParent(table);
        const qsizetype last = m_stack.size() - 1;
        if (last >= 0 && (kElements[m_stack[last]].flags & kRow)) {
            // In a row already.
        } else {
            if (top() == table && !open(kTbody, {})) return false;
            if (!open(kTr, {})) return false;
        }
        return open(index, attributes);
    }

    // Closes the cell open in the table and everything in it, leaving its row (or the section, or the
    // table itself) on top.
    void popToRowParent(qsizetype table) {
        while (m_stack.size() > table + 1 && !(kElements[m_stack.last()].flags & (kRow | kSection)))
            pop();
    }

    qsizetype top() const { return m_stack.size() - 1; }

    bool inTableContext() const {
        return !m_stack.isEmpty() && (kElements[m_stack.last()].flags & (kTable | kSection | kRow));
    }

    int tablesOpen() const {
        return int(std::count_if(m_stack.cbegin(), m_stack.cend(),
                                 [](int e) { return kElements[e].flags & kTable; }));
    }

    // The nearest open element with one of the flags, not looking past one with a flag of `boundary`.
    qsizetype nearest(quint32 flags, quint32 boundary) const {
        for (qsizetype i = m_stack.size() - 1; i >= 0; --i) {
            const quint32 f = kElements[m_stack[i]].flags;
            if (f & flags) return i;
            if (f & boundary) return -1;
        }
        return -1;
    }

    // In a table between rows: a cell to hold what comes.
    bool openCell() {
        const quint32 f = kElements[m_stack.last()].flags;
        const int needed = (f & kTable) ? 3 : (f & kSection) ? 2 : 1;
        if (m_stack.size() + needed > kMemberHtmlMaxDepth || m_elements + needed > kMemberHtmlMaxElements)
            return false;
        if (f & kTable) open(kTbody, {});
        if (f & (kTable | kSection)) open(kTr, {});
        return open(kTd, {});
    }

    void closeTable() {
        const qsizetype table = nearest(kTable, 0);
        if (table >= 0) popTo(table);
    }

    // The ends HTML implies before this start tag.
    void impliedEnds(quint32 flags) {
        if (flags & kClosesP) {
            const qsizetype p = nearest(kParagraph, kTable | kCell);
            if (p >= 0) popTo(p);
        }
        if ((flags & kHeading) && !m_stack.isEmpty() && (kElements[m_stack.last()].flags & kHeading)) pop();
        if (flags & (kListItem | kDefItem)) {
            for (qsizetype i = m_stack.size() - 1; i >= 0; --i) {
                const quint32 f = kElements[m_stack[i]].flags;
                if ((flags & kListItem) ? (f & kListItem) : (f & kDefItem)) {
                    popTo(i);
                    break;
                }
                const QLatin1String n(kElements[m_stack[i]].name);
                if ((f & kSpecial) && n != QLatin1String("div") && n != QLatin1String("p")) break;
            }
        }
        if (flags & kLink) {
            const qsizetype a = nearest(kLink, kTable | kCell);
            if (a >= 0) popTo(a);
        }
    }

    // Writes the start tag and keeps the element open. False when a cap stops it.
    bool open(int index, const QList<Attribute>& attributes) {
        const Element& e = kElements[index];
        // A void element is a level of the tree too: at the cap even a <br> or a picture is dropped.
        if (m_stack.size() >= kMemberHtmlMaxDepth || m_elements >= kMemberHtmlMaxElements) return false;
        ++m_elements;
        const QLatin1String name(e.name);
        m_out += QLatin1Char('<');
        m_out += name;
        for (const Attribute& a : attributes) {
            const std::optional<QString> value = allowedValue(name, a.name, a.value);
            if (!value) continue;
            m_out += QLatin1Char(' ');
            m_out += a.name;
            m_out += QLatin1String("=\"");
            appendEscaped(m_out, *value);
            m_out += QLatin1Char('"');
        }
        m_out += QLatin1Char('>');
        // HTML drops a line end right after <pre>: one is written, so that a line end of the text that
        // follows stays.
        if (name == QLatin1String("pre")) m_out += QLatin1Char('\n');
        if (!(e.flags & kVoid)) m_stack.append(index);
        endsWord(e.flags);
        return true;
    }

    void pop() {
        const Element& e = kElements[m_stack.takeLast()];
        m_out += QLatin1String("</");
        m_out += QLatin1String(e.name);
        m_out += QLatin1Char('>');
        endsWord(e.flags);
    }

    // A block, a line break or a picture ends the word before it.
    void endsWord(quint32 flags) {
        if (flags & (kClosesP | kSpecial)) m_word = 0;
    }

    void popTo(qsizetype position) {
        while (m_stack.size() > position)
            pop();
    }

    void endTag(const QString& name) {
        if ((name == QLatin1String("svg") || name == QLatin1String("math")) && m_foreign > 0) --m_foreign;
        if (isRawTextDropped(name) || isRcdata(name) || isRawTextShown(name)) return;
        const int index = elementIndex(name);
        if (index < 0) return;
        const quint32 flags = kElements[index].flags;
        if (flags & kVoid) return;
        if (m_droppedTables > 0 && (flags & kTableParts)) {
            if (flags & kTable) --m_droppedTables;
            return;
        }
        // An end tag closes its element only within the cell or table it was opened in.
        const quint32 boundary = (flags & kTable) ? 0 : (flags & kTableParts) ? kTable : (kTable | kCell);
        for (qsizetype i = m_stack.size() - 1; i >= 0; --i) {
            if (m_stack[i] == index) {
                popTo(i);
                return;
            }
            if (kElements[m_stack[i]].flags & boundary) return;
        }
    }

    // Text, with a place to break after every kMemberHtmlMaxWord characters without one (Qt lays out an
    // unbroken word in time that grows with the square of its length), up to the page's budget.
    void text(QStringView t) {
        if (t.isEmpty() || m_cut) return;
        if (inTableContext()) {
            const bool blank = std::all_of(t.begin(), t.end(), [](QChar c) { return isSpace(c); });
            if (!blank && !openCell()) closeTable();
        }
        for (qsizetype i = 0; i < t.size();) {
            const QChar c = t[i];
            if (c.unicode() == 0) { // HTML drops it in text
                ++i;
                continue;
            }
            if (m_room == 0) return cut();
            const bool breaks = isSpace(c) || c == kBreak;
            // A break goes in before a character, never inside one. The last room is never half a
            // character: a break fills it, so that a second reading fills the budget the same way.
            if ((!breaks && m_word >= kMemberHtmlMaxWord && !c.isLowSurrogate()) ||
                (c.isHighSurrogate() && m_room == 1)) {
                m_out += kBreak;
                --m_room;
                m_word = 0;
                continue;
            }
            appendEscaped(m_out, t.sliced(i, 1));
            --m_room;
            m_word = breaks ? 0 : m_word + 1;
            ++i;
        }
    }

    // The page is full: a note says so, and nothing more is read.
    void cut() {
        appendEscaped(m_out, memberHtmlCutNote());
        m_budget.cut = true;
        m_budget.text -= memberHtmlCutNote().size();
        m_cut = true;
        m_pos = m_in.size();
    }

    const QString m_in;
    MemberHtmlBudget& m_budget;
    qsizetype m_room;     // characters of text the page may still show, besides the note
    qsizetype m_word = 0; // characters since the last place to break
    bool m_cut = false;
    qsizetype m_pos = 0;
    QString m_out;
    QList<int> m_stack;
    int m_elements = 0;
    int m_droppedTables = 0;
    int m_foreign = 0; // SVG and MathML pictures open (dropped, their text kept) // tables past the cap still
                       // open: their rows and cells are dropped too
};

} // namespace

const QString& memberHtmlCutNote() {
    static const QString note = QString::fromUtf8(" \u2026 [the rest is too long to show]");
    return note;
}

QString sanitizeMemberHtml(QStringView html, MemberHtmlBudget* budget) {
    MemberHtmlBudget own;
    MemberHtmlBudget& page = budget ? *budget : own;
    if (page.cut) return QString();
    return Sanitiser(html, page).run();
}

QString memberPlainHtml(QStringView text, MemberHtmlBudget* budget) {
    // Escaped no further than the page can show: one character more than the budget ends it.
    const qsizetype budgetText = budget ? budget->text : kMemberHtmlMaxText;
    qsizetype shown = 0;
    qsizetype end = 0;
    while (end < text.size() && shown <= budgetText)
        shown += text[end++].unicode() != 0;
    return sanitizeMemberHtml(text.first(end).toString().toHtmlEscaped(), budget);
}
