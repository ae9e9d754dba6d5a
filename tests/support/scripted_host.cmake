# The scripted host: a whole session on an in-memory screen, its keys typed from a script. The
# fuzz targets use it as the tests do, without GoogleTest, so it is a library of its own.
if(NOT TARGET korva_scripted_host)
  add_library(korva_scripted_host STATIC ${CMAKE_CURRENT_LIST_DIR}/scripted_host.cpp)
  target_include_directories(korva_scripted_host PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(korva_scripted_host PUBLIC korva_console korva_devices korva_text)
endif()
