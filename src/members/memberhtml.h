#pragma once

// Member-written HTML (a profile page, an event description) made safe for Qt's text browser.
//
// The input is read the way an HTML5 tokenizer reads it (tags, attributes, comments, character
// references, raw-text elements) and written back from an allow-list: the tags Qt's rich text shows,
// each with the few attributes it needs, every attribute double-quoted and every value checked; all
// else is dropped, its text kept. Elements are closed where HTML closes them implicitly, so the output
// is well nested and reads the same to any HTML parser. Qt lays out nested tables in time exponential
// in their depth, so the nesting depth, the depth of tables within tables and the number of elements
// are capped: a tag past a cap is dropped and its text goes into the element around it.
//
// Links keep to http and https with a host (or a place in the page), pictures to https with a host (a
// picture without one is written as its text); the viewer decides which hosts it loads from. Text that
// browsers show is kept: raw <xmp> content, CDATA inside SVG and MathML. The output of the output is the
// output.

#include <QSet>
#include <QString>
#include <QStringView>

inline constexpr int kMemberHtmlMaxDepth = 20;      // open elements at any point
inline constexpr int kMemberHtmlMaxTableDepth = 2;  // tables within tables
inline constexpr int kMemberHtmlMaxElements = 1500; // elements in all
inline constexpr int kMemberHtmlMaxSpan = 20;       // colspan and rowspan
inline constexpr int kMemberHtmlMaxPixels = 1000;   // width, height
// Qt lays out a page in time that grows with its text, and with the square of its longest word: a page
// shows so many characters of text at most, and words get a place to break (an unseen zero width space).
inline constexpr qsizetype kMemberHtmlMaxText = 50000;
inline constexpr int kMemberHtmlMaxWord = 100;
// Distinct pictures a page shows; a picture past them is written as its text.
inline constexpr int kMemberHtmlMaxPictures = 64;

// What is left of one page's budget. The texts members wrote on one page (a profile and its notes, an
// event's description and place) share one, so the page as a whole stays within it.
struct MemberHtmlBudget {
    qsizetype text = kMemberHtmlMaxText; // characters, the note included
    bool cut = false;                    // the page is full: later texts show nothing
    QSet<QString> pictures;              // addresses of the pictures shown so far
};
// Ends a page's text where the budget ran out.
const QString& memberHtmlCutNote();

QString sanitizeMemberHtml(QStringView html, MemberHtmlBudget* budget = nullptr);
// Plain text a member wrote (a name, a place), escaped, within the same bounds.
QString memberPlainHtml(QStringView text, MemberHtmlBudget* budget = nullptr);
