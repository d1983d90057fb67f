# Widget-free logic -> ORVELLE_CORE_SOURCES, windows and operations -> ORVELLE_UI_SOURCES
list(APPEND ORVELLE_UI_SOURCES settings/settingswindow.cpp settings/settingspart.cpp)
list(APPEND ORVELLE_CORE_SOURCES settings/updatecheck.cpp settings/preferences.cpp)
list(APPEND ORVELLE_UI_SOURCES settings/aboutwindow.cpp)
