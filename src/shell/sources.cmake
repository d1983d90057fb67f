list(APPEND ORVELLE_CORE_SOURCES
  shell/commandline.cpp
  shell/draft.cpp
  shell/preferences.cpp
  shell/spelling.cpp
  shell/singleinstance.cpp)
list(APPEND ORVELLE_UI_SOURCES
  shell/app.cpp
  shell/orvelle.cpp
  shell/window.cpp
  shell/menubar.cpp
  shell/tabs.cpp
  shell/desktopparts.cpp
  shell/messagebox.cpp
  shell/resources.cpp
  shell/widgets.cpp
  shell/listbox.cpp
  shell/entrywindow.cpp
  shell/desktop.cpp
  shell/signin.cpp
  shell/endsignals.cpp
  shell/speller.cpp
  shell/composer.cpp
  shell/menukeys.cpp
  shell/draftkeeper.cpp)
