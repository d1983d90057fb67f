#include "members/searchentry.h"

#include "members/memberspart.h"

#include <QPushButton>

searchEntry::searchEntry(QWidget* owner, MembersPart& members)
    : EntryWindow(owner,
                  {"searchEntry",
                   "SKEV Search",
                   "Enter your search term",
                   {18, 3, 162, 18},
                   "searchReq",
                   "Search words",
                   {55, 25, 88, 25},
                   "startSearch",
                   "Search",
                   {55, 60, 88, 20},
                   true},
                  [&members](const QString& words) { members.doSKEVsearch(words); })
    , searchReq(m_field)
    , startSearch(m_button) {
    connect(startSearch, &QPushButton::clicked, this, &searchEntry::startSearch_Action);
}
