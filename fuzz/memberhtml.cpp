// The member HTML sanitiser, judged by an HTML5 parser of its own (libgumbo): what a browser would build
// from the output holds only allowed tags, attributes and addresses, stays within the caps, is the output
// again when sanitised once more, and shows every character of text the input showed.
#include "members/memberhtml.h"
#include "fuzzcheck.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QUrl>
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <gumbo.h>
#include <iterator>
#include <utility>
#include <vector>

namespace {

const QHash<QString, QSet<QString>>& allowed() {
    static const QHash<QString, QSet<QString>> table = [] {
        QHash<QString, QSet<QString>> t;
        const auto add = [&](std::initializer_list<const char*> tags,
                             std::initializer_list<const char*> attrs) {
            for (const char* tag : tags) {
                QSet<QString>& set = t[QString::fromLatin1(tag)];
                set.insert(QStringLiteral("class"));
                for (const char* a : attrs)
                    set.insert(QString::fromLatin1(a));
            }
        };
        add({"b",      "big", "blockquote", "br", "center", "cite", "code",  "dd",    "dl",
             "dt",     "em",  "i",          "li", "ol",     "pre",  "s",     "small", "span",
             "strong", "sub", "sup",        "tt", "u",      "ul",   "tbody", "thead", "tfoot"},
            {});
        add({"p", "div", "h1", "h2", "h3", "h4", "h5", "h6"}, {"align"});
        add({"hr"}, {"align", "width"});
        add({"table"}, {"align", "width", "border", "cellpadding", "cellspacing", "bgcolor"});
        add({"tr"}, {"align", "valign", "bgcolor"});
        add({"td", "th"}, {"align", "valign", "colspan", "rowspan", "width", "bgcolor"});
        add({"font"}, {"color", "size", "face"});
        add({"a"}, {"href", "name"});
        add({"img"}, {"src", "alt", "width", "height", "align"});
        return t;
    }();
    return table;
}

QString text(const char* s) {
    return QString::fromUtf8(s);
}

bool isHiddenContainer(const GumboNode* node) {
    if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE) return false;
    switch (node->v.element.tag) {
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_NOSCRIPT:
    case GUMBO_TAG_IFRAME:
    case GUMBO_TAG_NOEMBED:
    case GUMBO_TAG_NOFRAMES:
    case GUMBO_TAG_SVG:
    case GUMBO_TAG_MATH:
        return true;
    default:
        return node->v.element.tag_namespace != GUMBO_NAMESPACE_HTML;
    }
}

// Letters, digits and signs of the text, whitespace and stand-ins for broken input left out.
void addShown(std::vector<char32_t>& chars, const QString& s) {
    for (const char32_t c : s.toUcs4())
        if (c > 0x20 && !(c >= 0x7F && c <= 0xA0) && c != 0xFFFD && !QChar::isSpace(c)) chars.push_back(c);
}

struct Tree {
    std::vector<char32_t> text;
    int deepest = 0;
    int deepestTables = 0;
    int elements = 0;
};

// Walks the parsed document without recursion. Depth counts from the body's children.
Tree walk(GumboOutput* output, bool checkMarkup) {
    Tree tree;
    struct Item {
        const GumboNode* node;
        int depth;
        int tables;
        bool hidden;
    };
    std::vector<Item> todo{{output->document, 0, 0, false}};
    while (!todo.empty()) {
        const Item item = todo.back();
        todo.pop_back();
        const GumboNode* node = item.node;
        if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_CDATA) {
            if (!item.hidden) addShown(tree.text, text(node->v.text.text));
            continue;
        }
        if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE &&
            node->type != GUMBO_NODE_DOCUMENT)
            continue;
        const GumboVector* children =
            node->type == GUMBO_NODE_DOCUMENT ? &node->v.document.children : &node->v.element.children;
        int depth = item.depth;
        int tables = item.tables;
        bool hidden = item.hidden || isHiddenContainer(node);
        if (node->type != GUMBO_NODE_DOCUMENT) {
            const GumboTag tag = node->v.element.tag;
            const bool frame = tag == GUMBO_TAG_HTML || tag == GUMBO_TAG_HEAD || tag == GUMBO_TAG_BODY;
            if (!frame) {
                ++tree.elements;
                tree.deepest = std::max(tree.deepest, ++depth);
                if (tag == GUMBO_TAG_TABLE) tree.deepestTables = std::max(tree.deepestTables, ++tables);
                if (checkMarkup) {
                    const QString name = text(gumbo_normalized_tagname(tag));
                    const auto rule = allowed().constFind(name);
                    if (rule == allowed().cend()) {
                        std::fprintf(stderr, "tag not allowed: %s\n", qPrintable(name));
                        FUZZ_CHECK(false);
                    }
                    const GumboVector& attributes = node->v.element.attributes;
                    for (unsigned i = 0; i < attributes.length; ++i) {
                        const auto* a = static_cast<const GumboAttribute*>(attributes.data[i]);
                        const QString attr = text(a->name);
                        FUZZ_CHECK(rule->contains(attr));
                        const QUrl url(text(a->value));
                        if (attr == QLatin1String("href") && !text(a->value).startsWith(QLatin1Char('#')))
                            FUZZ_CHECK((url.scheme() == QLatin1String("https") ||
                                        url.scheme() == QLatin1String("http")) &&
                                       !url.host().isEmpty());
                        if (attr == QLatin1String("src"))
                            FUZZ_CHECK(url.scheme() == QLatin1String("https") && !url.host().isEmpty());
                    }
                }
            }
        }
        for (unsigned i = children->length; i-- > 0;)
            todo.push_back({static_cast<const GumboNode*>(children->data[i]), depth, tables, hidden});
    }
    return tree;
}

bool hasOverlongNumericReference(const QString& html) {
    for (qsizetype at = html.indexOf(QLatin1String("&#")); at >= 0;
         at = html.indexOf(QLatin1String("&#"), at + 1)) {
        qsizetype i = at + 2;
        const bool hex = i < html.size() && (html[i] == QLatin1Char('x') || html[i] == QLatin1Char('X'));
        if (hex) ++i;
        qsizetype digits = 0;
        const auto isDigit = [hex](char16_t u) {
            return (u >= '0' && u <= '9') || (hex && (u | 32) >= 'a' && (u | 32) <= 'f');
        };
        while (i + digits < html.size() && isDigit(html[i + digits].unicode()))
            ++digits;
        if (digits > 6) return true;
    }
    return false;
}

// libgumbo 0.10.1 takes the end tag of any element it does not know ("</bar>") for the end of whichever
// unknown element is open ("<foo>"), and closes everything inside it, where HTML ignores such a tag.
bool hasUnknownEndTag(const QString& html) {
    const QByteArray bytes = html.toUtf8();
    for (qsizetype at = bytes.indexOf("</"); at >= 0; at = bytes.indexOf("</", at + 1)) {
        qsizetype end = at + 2;
        if (end >= bytes.size() || !std::isalpha(static_cast<unsigned char>(bytes[end]))) continue;
        while (end < bytes.size() && !std::strchr(" \t\n\f\r/>", bytes[end]))
            ++end;
        if (gumbo_tagn_enum(bytes.constData() + at + 2, unsigned(end - at - 2)) == GUMBO_TAG_UNKNOWN)
            return true;
    }
    return false;
}

Tree parsed(const QString& html, bool checkMarkup) {
    const QByteArray bytes = html.toUtf8();
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0; // the error list copies the open elements for every error
    GumboOutput* output = gumbo_parse_with_options(&options, bytes.constData(), size_t(bytes.size()));
    Tree tree = walk(output, checkMarkup);
    gumbo_destroy_output(&options, output);
    return tree;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString html = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString safe = sanitizeMemberHtml(html);

    FUZZ_CHECK(sanitizeMemberHtml(safe) == safe);

    const Tree out = parsed(safe, true);
    FUZZ_CHECK(out.deepest <= kMemberHtmlMaxDepth);
    FUZZ_CHECK(out.deepestTables <= kMemberHtmlMaxTableDepth);
    FUZZ_CHECK(out.elements <= kMemberHtmlMaxElements);

    // Every character the input shows is shown by the output (the output may show more: the content of
    // an element an HTML5 parser would hide, such as a "<style>" inside an SVG picture). libgumbo 0.10.1
    // drops a numeric reference past the largest code point, and what follows it, where HTML reads one
    // replacement character: such an input is no measure of the sanitiser's text; nor is one with an
    // end tag libgumbo misreads. Where an SVG or MathML picture ends is read by a shorter rule than
    // HTML's (the picture is dropped, its text kept), so text after one is not compared either.
    if (hasOverlongNumericReference(html) || hasUnknownEndTag(html) ||
        html.contains(QLatin1String("<svg"), Qt::CaseInsensitive) ||
        html.contains(QLatin1String("<math"), Qt::CaseInsensitive))
        return 0;
    std::vector<char32_t> shownBefore = parsed(html, false).text;
    std::vector<char32_t> shownAfter = out.text;
    std::sort(shownBefore.begin(), shownBefore.end());
    std::sort(shownAfter.begin(), shownAfter.end());
    if (!std::includes(shownAfter.begin(), shownAfter.end(), shownBefore.begin(), shownBefore.end())) {
        std::vector<char32_t> lost;
        std::set_difference(shownBefore.begin(), shownBefore.end(), shownAfter.begin(), shownAfter.end(),
                            std::back_inserter(lost));
        std::fprintf(stderr, "text lost:\n%s\n----\n%s\n----\n", qPrintable(html), qPrintable(safe));
        for (const char32_t c : lost)
            std::fprintf(stderr, "U+%04X ", unsigned(c));
        std::fprintf(stderr, "\n");
        FUZZ_CHECK(false);
    }
    return 0;
}
