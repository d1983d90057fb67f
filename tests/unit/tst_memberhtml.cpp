// Member-written HTML as the profile viewer and the event description get it.
#include "members/memberhtml.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>

class TestMemberHtml : public QObject {
    Q_OBJECT
private slots:
    void sanitises_data();
    void sanitises();
    void keepsWithinCaps_data();
    void keepsWithinCaps();
    void secondPassChangesNothing_data();
    void secondPassChangesNothing();
    void boundsText_data();
    void boundsText();
    void pageSharesOneBudget();
};

namespace {

// Zero-width space. The tests remove it from shown text before comparing, because the output may
// carry it as a place to break inside long words. boundsText checks where it may and may not
// appear.
const QChar kBreak(0x200B);

// The text a page shows: tags gone, the escapes the sanitiser writes read back.
QString shownText(QString safe) {
    // This only finds tags correctly because the sanitiser writes every literal < in text as &lt;,
    // so any < left in its output opens a tag. &amp; is replaced last: output "&amp;lt;" must read
    // back as "&lt;", and replacing &amp; first would turn it into "<".
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    safe.remove(tag);
    return safe.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
}

} // namespace

void TestMemberHtml::sanitises_data() {
    // Each row pairs raw member HTML with the exact string sanitizeMemberHtml must return. The
    // match is character for character, so attribute quoting, case and implied tags all count.
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("safe");
    // Links and pictures.
    QTest::newRow("style sheet link to a local file")
        << R"h(<link rel="stylesheet" type="text/css" href="/dev/zero"><p>Hi</p>)h"
        << "<p>Hi</p>";
    // The style element goes with its contents, not just its tags, so the import text never
    // reaches the page.
    QTest::newRow("style element with an import")
        << R"h(<style>@import url("file:///etc/passwd");</style>Hi)h"
        << "Hi";
    // Script content is dropped whole. The <b> inside the string must not come out as an element.
    QTest::newRow("script with markup inside") << "<script>document.write('<b>x</b>')</script>ok"
                                               << "ok";
    // An https address keeps its query, and the ampersand is written back escaped.
    QTest::newRow("web link kept") << R"h(<a href="https://example.org/a?b=1&amp;c=2">site</a>)h"
                                   << R"h(<a href="https://example.org/a?b=1&amp;c=2">site</a>)h";
    QTest::newRow("place in the page kept") << R"h(<a href="#top" name="x">up</a>)h"
                                            << R"h(<a href="#top" name="x">up</a>)h";
    // The link elements stay but lose their href when it is a file, javascript or relative
    // address, so their text still shows.
    QTest::newRow("local and script links dropped")
        << R"h(<a href="file:///etc/passwd">a</a><a href="javascript:alert(1)">b</a><a href="/rel">c</a>)h"
        << "<a>a</a><a>b</a><a>c</a>";
    // Only an https src keeps a picture. An http address or a bare path drops the img, and since
    // neither has alt text, nothing of them remains.
    QTest::newRow("picture over https kept, other schemes dropped")
        << R"h(<img src="https://h.example/p.jpg" alt="me"><img src="http://h.example/p.jpg"><img src="/dev/zero">)h"
        << R"h(<img src="https://h.example/p.jpg" alt="me">)h";
    // A picture Qt could not load would make it ask for the page's own file.
    QTest::newRow("picture without a usable address: its text stays")
        << R"h(<p><img src="javascript:x()" alt="a <map>"><img alt="me &amp; you"><img src="">x)h"
        << "<p>a &lt;map&gt;me &amp; youx</p>";
    // Pictures with no usable address are written as their alt text, decoded and escaped again.
    // Together with the next row this pins the alt cap at 200 UTF-16 units: 199 'a' plus a
    // two-unit emoji makes 201, so the cut falls back before the emoji rather than keeping a lone
    // surrogate.
    QTest::newRow("picture text cut between characters, not inside one")
        << R"h(<img src="https://h.example/p.jpg" alt=")h" + QString(199, QLatin1Char('a')) +
               QString::fromUtf8("\U0001F600\U0001F600\">")
        << R"h(<img src="https://h.example/p.jpg" alt=")h" + QString(199, QLatin1Char('a')) + "\">";
    // 99 "a " pairs are 198 units, and the emoji brings it to exactly 200, so it stays whole and
    // the 'b' after it is the first thing cut. There is no src, so only the text shows.
    QTest::newRow("picture text cut after a whole character")
        << R"h(<img alt=")h" + QStringLiteral("a ").repeated(99) + QString::fromUtf8("\U0001F600b\">")
        << QStringLiteral("a ").repeated(99) + QString::fromUtf8("\U0001F600");
    // Eighty dropped attributes come before the allowed ones. The kept ones must still be found,
    // and the unquoted width comes out quoted.
    QTest::newRow("allowed attributes after many others kept")
        << "<img" + QStringLiteral(" data-n=1 onerror=x()").repeated(40) +
               R"h( src="https://h.example/p.jpg" width=20 alt="me">)h"
        << R"h(<img src="https://h.example/p.jpg" width="20" alt="me">)h";
    {
        // The same picture again is no other picture.
        const auto picture = [](int i) {
            // Each picture gets its own address and alt text "pN", so a picture past the budget
            // can be recognised by the text it turns into.
            return QStringLiteral("<img src=\"https://h.example/%1.jpg\" alt=\"p%1\">").arg(i);
        };
        // The second img repeats picture 1's address without alt. It is kept and must not use a
        // second place in the budget.
        QString html = picture(1) + R"h(<img src="https://h.example/1.jpg">)h";
        QString safe = html;
        // Pictures 1 to the cap fill the budget, so numbers cap+1 and cap+2 come out only as their
        // alt text "pN".
        for (int i = 2; i <= kMemberHtmlMaxPictures + 2; ++i) {
            html += picture(i);
            safe += i <= kMemberHtmlMaxPictures ? picture(i) : QStringLiteral("p%1").arg(i);
        }
        // Picture 1 at the very end is kept although the budget is full, because its address has
        // already been counted.
        html += picture(1);
        safe += picture(1);
        QTest::newRow("pictures past the page's budget written as their text") << html << safe;
    }
    // 100,000 attributes come before href. Attribute handling must stay near linear in their
    // number for this row to finish.
    QTest::newRow("allowed attribute after 100,000 others kept")
        << QStringLiteral("<a") + QStringLiteral(" x=1").repeated(100000) +
               R"h( href="https://e.org/">x</a>)h"
        << R"h(<a href="https://e.org/">x</a>)h";
    // A width out of range drops the attribute entirely, rather than lowering it to the cap.
    QTest::newRow("picture size capped")
        << R"h(<img src="https://h.example/p.jpg" width="100000" height="40">)h"
        << R"h(<img src="https://h.example/p.jpg" height="40">)h";
    // The align value is lowercased and quoted, and a class with several names keeps its space.
    QTest::newRow("event handlers and styles dropped")
        << R"h(<p onclick="x()" style="background:url(file:///x)" align=CENTER class="intro big">t</p>)h"
        << R"h(<p align="center" class="intro big">t</p>)h";
    // The out-of-range colspan goes, and the implied tbody is written out as a real tag.
    QTest::newRow("span capped") << R"h(<table><tr><td colspan=100000 rowspan="2">x</td></tr></table>)h"
                                 << R"h(<table><tbody><tr><td rowspan="2">x</td></tr></tbody></table>)h";
    // Text is kept, markup goes.
    QTest::newRow("unknown tags dropped, text kept") << "<blink><marquee>Hello</marquee></blink> you"
                                                     << "Hello you";
    // Comment forms a browser accepts: "<!--->" is an empty comment, and "--!>" also ends one.
    QTest::newRow("comments dropped") << "a<!-- <b>not</b> -->b<!--->c<!-- x --!>d"
                                      << "abcd";
    // Known references become plain characters, and "&notit;" matches the legacy "&not" without a
    // semicolon. An unknown reference stays as text with its ampersand escaped; only &, < and >
    // are written as escapes.
    QTest::newRow("references decoded and written plainly")
        << "Tom &amp; Jerry &lt;3 &bull; &#8364;&#x41; &notit; &unknown; 5 > 4"
        << QString::fromUtf8("Tom &amp; Jerry &lt;3 \u2022 \u20acA \u00acit; &amp;unknown; 5 &gt; 4");
    // Inside an attribute, "&copy" followed by "=" is not decoded and only its ampersand is
    // escaped. Decoding it would change the address.
    QTest::newRow("reference in an attribute") << R"h(<a href="https://e.org/?a=1&copy=2">x</a>)h"
                                               << R"h(<a href="https://e.org/?a=1&amp;copy=2">x</a>)h";
    // "< " and "<3" start no tag and stay as text, while "</ >" disappears completely.
    QTest::newRow("lone angle brackets are text") << "a < b <3 </ >"
                                                  << "a &lt; b &lt;3 ";
    // A tag still open when the input ends is dropped along with its attribute.
    QTest::newRow("tag cut off at the end") << "x<b class=\"y"
                                            << "x";
    // Textarea content is raw text, shown escaped, and the textarea element itself is not written.
    QTest::newRow("text area content is text") << "<textarea><b>bold</b></textarea>"
                                               << "&lt;b&gt;bold&lt;/b&gt;";
    // Browsers show these as text.
    QTest::newRow("xmp content is text, as written") << "<p><xmp><b>bold</b> &amp;</xmp>after"
                                                     << "<p>&lt;b&gt;bold&lt;/b&gt; &amp;amp;after</p>";
    QTest::newRow("xmp to the end") << "<xmp><i>x"
                                    << "&lt;i&gt;x";
    // Only inside svg or math is CDATA real text; the svg tags themselves are dropped.
    QTest::newRow("CDATA in an SVG picture is text") << "<svg><![CDATA[a>b]]>c</svg>d"
                                                     << "a&gt;bcd";
    QTest::newRow("CDATA in a MathML picture, to the end") << "<math><mi><![CDATA[x<y</b>"
                                                           << "x&lt;y&lt;/b&gt;";
    // In plain HTML, "<![CDATA[a>" is a bogus comment that ends at the first ">". What follows it
    // shows as text.
    QTest::newRow("CDATA outside a picture is a comment") << "<![CDATA[a>b]]>"
                                                          << "b]]&gt;";
    QTest::newRow("CDATA after a picture ended is a comment") << "<svg></svg><![CDATA[a>b]]>"
                                                              << "b]]&gt;";
    // Inside svg, style content is parsed as markup, so the later <table> is a real table with its
    // implied parts.
    QTest::newRow("a style inside a picture is no raw text")
        << "<svg><style>a</style><table>b"
        << "a<table><tbody><tr><td>b</td></tr></tbody></table>";
    // With the cap's worth of b elements open, br would be one level deeper, so it is dropped and
    // the text around it joins up.
    QTest::newRow("a line break past the depth cap is dropped")
        << QString("<b>").repeated(kMemberHtmlMaxDepth) + "x<br>y"
        << QString("<b>").repeated(kMemberHtmlMaxDepth) + "xy" +
               QString("</b>").repeated(kMemberHtmlMaxDepth);
    // A self-closed math opens no foreign content, so the textarea after it is raw text again.
    QTest::newRow("a picture written as one tag holds nothing") << "<math/><textarea><b></textarea>"
                                                                << "&lt;b&gt;";
    // The slash belongs to the value "b/", so svg stays open and the textarea inside it is no raw
    // text: <b> becomes bold.
    QTest::newRow("a slash inside a value closes no picture") << "<svg a=b/><textarea><b>x</textarea>"
                                                              << "<b>x</b>";
    QTest::newRow("plain text to the end") << "<plaintext><i>x"
                                           << "&lt;i&gt;x";
    // Nesting.
    QTest::newRow("unclosed elements closed") << "<b><i>x"
                                              << "<b><i>x</i></b>";
    // The b end tag also closes the i still open inside it, and "y" falls outside both.
    QTest::newRow("misnested end tags") << "<b><i>x</b>y</i>"
                                        << "<b><i>x</i></b>y";
    QTest::newRow("paragraph ends at a block") << "<p>a<div>b</div>"
                                               << "<p>a</p><div>b</div>";
    QTest::newRow("list items end each other") << "<ul><li>a<li>b</ul>"
                                               << "<ul><li>a</li><li>b</li></ul>";
    QTest::newRow("link inside a link") << R"h(<a href="#a">1<a href="#b">2</a>)h"
                                        << R"h(<a href="#a">1</a><a href="#b">2</a>)h";
    // Cells and rows with no tr or tbody get them added. A th after a tr starts a new row.
    QTest::newRow("cells and rows implied")
        << "<table><td>a<td>b<tr><th>c</table>"
        << "<table><tbody><tr><td>a</td><td>b</td></tr><tr><th>c</th></tr>"
           "</tbody></table>";
    QTest::newRow("text between rows gets a cell")
        << "<table><tr>x<td>y</table>"
        << "<table><tbody><tr><td>x</td><td>y</td></tr></tbody></table>";
    // Without a table, cell and row tags mean nothing, so only their text stays.
    QTest::newRow("cells outside a table dropped") << "<tr><td>a</td></tr>"
                                                   << "a";
    // A table opened directly in a table closes the first one, which is written empty.
    QTest::newRow("table straight in a table ends it") << "<table><table><td>x"
                                                       << "<table></table><table><tbody><tr><td>x</td></tr>"
                                                          "</tbody></table>";
    // A parser drops one line end right after <pre>. To keep the "\nx" the input shows, the output
    // must lead with two again.
    QTest::newRow("pre keeps its first line end") << "<pre>\n\nx</pre>"
                                                  << "<pre>\n\nx</pre>";
    QTest::newRow("empty") << ""
                           << "";
}

void TestMemberHtml::sanitises() {
    QFETCH(QString, html);
    QFETCH(QString, safe);
    // The output must equal the expected string exactly.
    QCOMPARE(sanitizeMemberHtml(html), safe);
}

// Depth, tables within tables and elements: pages that froze the viewer or would.
void TestMemberHtml::keepsWithinCaps_data() {
    QTest::addColumn<QString>("html");
    // text holds only what the page shows after tags are stripped and break characters removed.
    // Whatever is cut to meet the caps must lose markup only, never text.
    QTest::addColumn<QString>("text");
    const auto repeated = [](const char* piece, int n) { return QString::fromLatin1(piece).repeated(n); };
    // Forty nested tables go past the table depth cap, yet the word inside still shows.
    QTest::newRow("40 nested tables") << repeated("<table><tr><td>", 40) + QStringLiteral("deep") << "deep";
    QTest::newRow("40 nested tables, closed")
        << repeated("<table><tr><td>x", 40) + repeated("</td></tr></table>", 40) + QStringLiteral("after")
        << QString(40, QLatin1Char('x')) + QStringLiteral("after");
    QTest::newRow("100,000 nested b") << repeated("<b>", 100000) + QStringLiteral("bold") << "bold";
    // Thirty thousand elements go past the element cap, but every "d" must still show.
    QTest::newRow("30,000 divs") << repeated("<div>d</div>", 30000) << QString(30000, QLatin1Char('d'));
    // Work that grows with the square of the input would freeze the window as surely as the layout.
    QTest::newRow("a tag with 200,000 attributes")
        << QStringLiteral("<b") + repeated(" a=1", 200000) + QStringLiteral(">x") << "x";
    // A comment that never ends takes the rest of the input, here a million dashes, and must still
    // be skipped in near linear time.
    QTest::newRow("a comment of a million dashes") << QStringLiteral("y<!--") + repeated("-", 1000000) << "y";
    QTest::newRow("5,000 references")
        << repeated("&notin;&#x41;&bogus", 5000) << QString::fromUtf8("\u2209A&bogus").repeated(5000);
}

// Checks caps on the output rather than the input. It counts tags while walking through them, so
// the depth counted here is real nesting.
void TestMemberHtml::keepsWithinCaps() {
    QFETCH(QString, html);
    QFETCH(QString, text);
    const QString safe = sanitizeMemberHtml(html);
    int depth = 0;
    int deepest = 0;
    int tables = 0;
    int deepestTables = 0;
    int elements = 0;
    // Void elements such as img or br have no end tag and would leave depth above zero. None of
    // these rows produce one.
    static const QRegularExpression tag(QStringLiteral("<(/?)([a-z0-9]+)"));
    for (auto it = tag.globalMatch(safe); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const bool table = m.captured(2) == QLatin1String("table");
        if (m.captured(1).isEmpty()) {
            ++elements;
            deepest = std::max(deepest, ++depth);
            if (table) deepestTables = std::max(deepestTables, ++tables);
        } else {
            --depth;
            if (table) --tables;
        }
    }
    // Every element opened in the output must also be closed there.
    QCOMPARE(depth, 0);
    QVERIFY2(deepest <= kMemberHtmlMaxDepth, qPrintable(QString::number(deepest)));
    QVERIFY2(deepestTables <= kMemberHtmlMaxTableDepth, qPrintable(QString::number(deepestTables)));
    QVERIFY2(elements <= kMemberHtmlMaxElements, qPrintable(QString::number(elements)));
    QCOMPARE(shownText(safe).remove(kBreak), text);
}

void TestMemberHtml::secondPassChangesNothing_data() {
    QTest::addColumn<QString>("html");
    // Each input here makes the first pass change something. Feeding the result back must then
    // leave it as it is.
    QTest::newRow("pre") << "<pre>x<pre>\ny";
    // "&amp;amp;" decodes once to "&amp;" and is written "&amp;amp;", so the second pass sees the
    // same text. Whatever the first pass writes for the out-of-range references must likewise
    // survive a second pass.
    QTest::newRow("references") << "&amp;amp; &lt;b&gt; &#13;&#0; &#x110000;";
    QTest::newRow("address") << R"h(<a href="https://e.org/a b?c=%41&d=é">x</a>)h";
    QTest::newRow("tables") << "<table>a<tr>b<td>c</table><td>d";
    QTest::newRow("picture text") << R"h(<table><tr><img alt="a&amp;b"></table><img alt="&lt;i&gt;">)h";
    QTest::newRow("CDATA") << "<svg><![CDATA[<b>&amp;]]>";
}

void TestMemberHtml::secondPassChangesNothing() {
    QFETCH(QString, html);
    const QString once = sanitizeMemberHtml(html);
    QCOMPARE(sanitizeMemberHtml(once), once);
}

// Text Qt lays out in bounded time: a place to break in every long word, and so much text per page.
void TestMemberHtml::boundsText_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("text"); // the text the input shows, all of it
    // cut is true when the output must end with the cut note, because the text went past the
    // budget.
    QTest::addColumn<bool>("cut");
    // One word exactly as long as the word cap. Two of them side by side need a break between
    // them.
    const QString word = QString(kMemberHtmlMaxWord, QLatin1Char('w'));
    QTest::newRow("one 1 MB word") << QString(1 << 20, QLatin1Char('w')) << QString(1 << 20, QLatin1Char('w'))
                                   << true;
    QTest::newRow("1 MB of bare ampersands")
        << QString(1 << 20, QLatin1Char('&')) << QString(1 << 20, QLatin1Char('&')) << true;
    QTest::newRow("1 MB of references") << QStringLiteral("&amp;&#x41;&bull;").repeated(1 << 16)
                                        << QString::fromUtf8("&A\u2022").repeated(1 << 16) << true;
    // NULs are dropped and use none of the budget: a megabyte of them still leaves room for "x",
    // uncut.
    QTest::newRow("1 MB of NUL before a word")
        << QString(1 << 20, QChar(0)) + QStringLiteral("<b>x</b>") << QStringLiteral("x") << false;
    QTest::newRow("1 MB in a text area")
        << "<textarea>" + QString(1 << 20, QLatin1Char('t')) << QString(1 << 20, QLatin1Char('t')) << true;
    // The budget keeps room for the note. Text up to kMemberHtmlMaxText minus the note's length
    // fits whole, and one more character forces a cut.
    QTest::newRow("text just within the budget")
        << QString(kMemberHtmlMaxText - memberHtmlCutNote().size(), QLatin1Char(' '))
        << QString(kMemberHtmlMaxText - memberHtmlCutNote().size(), QLatin1Char(' ')) << false;
    QTest::newRow("one character past the budget")
        << QString(kMemberHtmlMaxText - memberHtmlCutNote().size() + 1, QLatin1Char(' '))
        << QString(kMemberHtmlMaxText - memberHtmlCutNote().size() + 1, QLatin1Char(' ')) << true;
    // Each emoji takes two UTF-16 units, so the input is twice the budget. Any break added must
    // not split a pair.
    QTest::newRow("pictures of characters to the budget")
        << QString::fromUtf8("\U0001F600").repeated(kMemberHtmlMaxText)
        << QString::fromUtf8("\U0001F600").repeated(kMemberHtmlMaxText) << true;
    // Inline tags do not end a word. The two words show as one run twice the cap, which needs a
    // break although nothing is cut.
    QTest::newRow("a word across inline elements")
        << "<b>" + word + "</b><i>" + word + "</i>" << word + word << false;
    // Short words get no break characters at all, as the final check of boundsText requires.
    QTest::newRow("short words") << QStringLiteral("Leather and boots. ").repeated(100)
                                 << QStringLiteral("Leather and boots. ").repeated(100) << false;
    QTest::newRow("a long word in a cell")
        << "<table><tr><td>" + word + word + "</table>" << word + word << false;
}

void TestMemberHtml::boundsText() {
    QFETCH(QString, html);
    QFETCH(QString, text);
    QFETCH(bool, cut);
    const QString safe = sanitizeMemberHtml(html);
    // Every output here must also come back unchanged from a second pass.
    QCOMPARE(sanitizeMemberHtml(safe), safe);
    const QString shown = shownText(safe);
    // Shown text, note included, never goes past the budget.
    QVERIFY2(shown.size() <= kMemberHtmlMaxText, qPrintable(QString::number(shown.size())));
    QCOMPARE(shown.endsWith(memberHtmlCutNote()), cut);
    QString kept = shown;
    if (cut) kept.chop(memberHtmlCutNote().size());
    kept.remove(kBreak);
    if (cut) {
        // A cut output shows a prefix of the full text, apart from break characters.
        QVERIFY(text.startsWith(kept));
        // Cut where the page is full, not sooner (a break may take the last place).
        QVERIFY(shown.size() >= kMemberHtmlMaxText - 1);
    } else {
        QCOMPARE(kept, text);
    }
    // No more than so many characters without a place to break, and no break inside a character.
    qsizetype run = 0;
    qsizetype longest = 0;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QChar c = shown[i];
        // A break placed right after a high surrogate would split a character in two.
        if (c == kBreak) QVERIFY(i == 0 || !shown[i - 1].isHighSurrogate());
        // run counts characters since the last space or break. longest is the biggest such run.
        run = (c == kBreak || c.isSpace()) ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    // One character over the word cap is allowed.
    QVERIFY2(longest <= kMemberHtmlMaxWord + 1, qPrintable(QString::number(longest)));
    // A text with no space that fits within one word needs no break, so none may be added.
    if (!cut && !text.contains(QLatin1Char(' ')) && text.size() <= kMemberHtmlMaxWord)
        QVERIFY(!shown.contains(kBreak));
}

void TestMemberHtml::pageSharesOneBudget() {
    // A profile's notes and text are one page: the first fills it, the note says so once, the second shows
    // nothing.
    MemberHtmlBudget budget;
    // Two budgets' worth of spaces: the output is the spaces up to the budget plus the note,
    // exactly kMemberHtmlMaxText long.
    const QString notes = sanitizeMemberHtml(QString(kMemberHtmlMaxText * 2, QLatin1Char(' ')), &budget);
    // The budget is already spent, so the second text comes back empty and no second note is
    // added.
    const QString profile = sanitizeMemberHtml(QStringLiteral("<p>more</p>"), &budget);
    QVERIFY(notes.endsWith(memberHtmlCutNote()));
    QCOMPARE(notes.size(), kMemberHtmlMaxText);
    QVERIFY(profile.isEmpty());
    QVERIFY(budget.cut);

    // Short texts leave room for those after them.
    MemberHtmlBudget roomy;
    // memberPlainHtml escapes all of its text, quotes included. The budget counts shown
    // characters, not the escapes.
    QCOMPARE(memberPlainHtml(QStringLiteral("<Sam> & \"co\""), &roomy),
             QStringLiteral("&lt;Sam&gt; &amp; &quot;co&quot;"));
    QCOMPARE(sanitizeMemberHtml(QStringLiteral("<p>x</p>"), &roomy), QStringLiteral("<p>x</p>"));
    // budget.text holds the room left. The first text shows 12 characters and "x" one more, so 13
    // are used.
    QCOMPARE(roomy.text, kMemberHtmlMaxText - 13);
    QVERIFY(!roomy.cut);

    // Pictures too: those of the notes count for the profile.
    MemberHtmlBudget pictures;
    QString notes64;
    for (int i = 0; i < kMemberHtmlMaxPictures; ++i)
        notes64 += QStringLiteral("<img src=\"https://h.example/%1.jpg\">").arg(i);
    // The notes use every picture place, so the budget has none left for new addresses.
    QCOMPARE(sanitizeMemberHtml(notes64, &pictures), notes64);
    // The new address turns into its alt text "new". The address already counted in the notes
    // keeps its picture, and its unquoted src comes out quoted.
    QCOMPARE(sanitizeMemberHtml(QStringLiteral("<img src=https://h.example/new.jpg alt=new>"
                                               "<img src=https://h.example/0.jpg>"),
                                &pictures),
             QStringLiteral("new<img src=\"https://h.example/0.jpg\">"));
}

// Builds a main that runs the tests without an application object.
QTEST_APPLESS_MAIN(TestMemberHtml)
#include "tst_memberhtml.moc"
