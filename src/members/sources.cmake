# Widget-free logic -> ORVELLE_CORE_SOURCES, windows and operations -> ORVELLE_UI_SOURCES
list(APPEND ORVELLE_CORE_SOURCES members/previewtext.cpp members/memberrows.cpp members/profilepage.cpp
  members/memberhtml.cpp)
list(APPEND ORVELLE_UI_SOURCES members/preview.cpp members/memberlist.cpp members/searchentry.cpp
  members/profile.cpp members/profileentry.cpp members/profileviewer.cpp members/memberspart.cpp)
