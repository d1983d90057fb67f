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

#include <QString>
#include <QStringView>

inline constexpr int kMemberHtmlMaxDepth = 20;      // open elements at any point
inline constexpr int kMemberHtmlMaxTableDepth = 2;  // tables within tables
inline constexpr int kMemberHtmlMaxElements = 1500; // elements in all
inline constexpr int kMemberHtmlMaxSpan = 20;       // colspan and rowspan
inline constexpr int kMemberHtmlMaxPixels = 1000;   // width, height

QString sanitizeMemberHtml(QStringView html);
