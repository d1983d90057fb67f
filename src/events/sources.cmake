# Widget-free logic -> ORVELLE_CORE_SOURCES, windows and operations -> ORVELLE_UI_SOURCES
list(APPEND ORVELLE_CORE_SOURCES events/calendartext.cpp)
list(APPEND ORVELLE_UI_SOURCES events/calendar.cpp events/calendarpart.h)
