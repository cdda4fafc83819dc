# One library per layer, built from every source below the layer's folder, so
# adding a file to a layer needs no edit of any CMake file. Static, unless
# SOLVANTA_SHARED_LAYERS is on: the sanitizer test build links a hundred test
# programs against the layers, and shared layers keep each program small.
function(solvanta_layer name)
  cmake_parse_arguments(L "" "" "QT;LIBS" ${ARGN})
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  set(_target solvanta_${name})
  if(_srcs)
    add_library(${_target} ${SOLVANTA_LAYER_KIND} ${_srcs})
    target_include_directories(${_target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    set(_scope PUBLIC)
  else()
    add_library(${_target} INTERFACE)
    target_include_directories(${_target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    set(_scope INTERFACE)
  endif()
  foreach(_qt ${L_QT})
    target_link_libraries(${_target} ${_scope} Qt6::${_qt})
  endforeach()
  if(L_LIBS)
    target_link_libraries(${_target} ${_scope} ${L_LIBS})
  endif()
endfunction()
