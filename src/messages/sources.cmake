# Widget-free logic -> ORVELLE_CORE_SOURCES, windows and operations -> ORVELLE_UI_SOURCES
list(APPEND ORVELLE_UI_SOURCES messages/mailboxpart.cpp messages/mailboxrows.cpp)
list(APPEND ORVELLE_CORE_SOURCES messages/searchrows.cpp)
list(APPEND ORVELLE_UI_SOURCES messages/search.cpp messages/messagesearch.cpp)
list(APPEND ORVELLE_UI_SOURCES messages/purge.cpp)
list(APPEND ORVELLE_CORE_SOURCES messages/messagetext.cpp)
list(APPEND ORVELLE_UI_SOURCES messages/display.cpp messages/actions.cpp messages/contextmenu.cpp)
list(APPEND ORVELLE_CORE_SOURCES messages/rows.cpp messages/badge.cpp messages/notice.cpp)
list(APPEND ORVELLE_UI_SOURCES messages/mailbox.cpp messages/polling.cpp messages/notifier.cpp)
