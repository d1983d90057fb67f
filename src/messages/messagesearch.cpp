/*
 * Builds the message search window on the shared entry-window layout from the texts and geometry
 * given here. It also wires the button's click to startSearch_Action with the caller's search
 * function.
 */
#include "messages/messagesearch.h"

#include <QPushButton>

messageSearch::messageSearch(QWidget* main, std::function<void(const QString&)> search)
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
                  std::move(search))
    , searchReq(m_field)
    , startSearch(m_button) {
    // searchReq and startSearch are only set from m_field and m_button by the initializer list
    // above, so this connect must follow it or it would get a null sender.
    connect(startSearch, &QPushButton::clicked, this, &messageSearch::startSearch_Action);
}
