list(APPEND ORVELLE_CORE_SOURCES
  service/formencode.cpp
  service/reply.cpp
  service/endpoints.cpp
  service/http.cpp
  service/timefmt.cpp
  service/names.cpp
  service/savefile.cpp
  service/gzip.cpp
  service/tempfolder.cpp
  service/session.cpp
  service/apipost.cpp
  service/requestclient.cpp)
