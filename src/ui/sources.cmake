list(APPEND ORVELLE_UI_SOURCES
  ui/messagebox.cpp
  ui/resources.cpp
  ui/widgets.cpp
  ui/listbox.cpp
  ui/entrywindow.cpp)
