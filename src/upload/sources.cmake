# Widget-free logic -> ORVELLE_CORE_SOURCES, windows and operations -> ORVELLE_UI_SOURCES
list(APPEND ORVELLE_CORE_SOURCES upload/uploadrules.cpp upload/uploadpicture.cpp upload/filetypes.cpp)
list(APPEND ORVELLE_UI_SOURCES upload/uploader.cpp upload/imagewell.cpp upload/uploadpart.cpp)
