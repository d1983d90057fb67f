# Widget-free logic -> ORVELLE_CORE_SOURCES, windows and operations -> ORVELLE_UI_SOURCES
list(APPEND ORVELLE_UI_SOURCES members/pending.cpp)
list(APPEND ORVELLE_CORE_SOURCES members/previewtext.cpp)
list(APPEND ORVELLE_UI_SOURCES members/preview.cpp)
