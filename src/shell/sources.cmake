list(APPEND ORVELLE_CORE_SOURCES
  shell/commandline.cpp
  shell/draft.cpp
  shell/spelling.cpp
  shell/singleinstance.cpp)
list(APPEND ORVELLE_UI_SOURCES
  shell/app.cpp
  shell/orvelle.cpp
  shell/window.cpp
  shell/mailboxwiring.cpp
  shell/menubar.cpp
  shell/tabs.cpp
  shell/desktopparts.cpp
  shell/desktop.cpp
  shell/signin.cpp
  shell/endsignals.cpp
  shell/speller.cpp
  shell/composer.cpp
  shell/menukeys.cpp
  shell/draftkeeper.cpp
  shell/composerpart.cpp)
