#include "messages/messagesearch.h"

#include "shell/orvelle.h"

#include <QPushButton>

messageSearch::messageSearch(Orvelle* main)
    : EntryWindow(main,
                  {"messageSearch",
                   "Message Search",
                   "Enter your search term",
                   {18, 3, 162, 18},
                   "searchReq",
                   "Search term",
                   {55, 25, 88, 25},
                   "startSearch",
                   "Search",
                   {55, 60, 88, 20},
                   false},
                  [main](const QString& words) { main->doMSGsearch(words); })
    , searchReq(m_field)
    , startSearch(m_button) {
    connect(startSearch, &QPushButton::clicked, this, &messageSearch::startSearch_Action);
}
