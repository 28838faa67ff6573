# One static library per module. A module links only the modules below it, so a call upwards
# in the layering fails to link; the layering test (scripts/check_layers.py) holds the
# #include lines to the same rule, from the manifest vell_write_layers() writes.

function(vell_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Werror
    # g++ 12 at -O3 reports std::string appends as overlapping copies (a known false
    # positive of -Wrestrict), which would fail a Release build.
    $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
endfunction()

# Records a directory of sources for the layering test: its name, its directory relative to
# the project and the modules it may use. Each dependency must already be recorded, so the
# order of src/CMakeLists.txt is the one record of the layering.
function(vell_layer name dir)
  get_property(known GLOBAL PROPERTY VELL_LAYERS)
  foreach(dep IN LISTS ARGN)
    if(NOT dep IN_LIST known)
      message(FATAL_ERROR "${name} uses ${dep}, which is not below it in src/CMakeLists.txt")
    endif()
  endforeach()
  file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${dir})
  set_property(GLOBAL APPEND PROPERTY VELL_LAYERS ${name})
  list(JOIN ARGN " " uses)
  set_property(GLOBAL PROPERTY VELL_LAYER_${name} "${relative} ${uses}")
endfunction()

# vell_module(<name> [DEPS <modules below>...] [LIBS <third-party targets>...])
# Sources are every .cpp file at or below the calling directory.
function(vell_module name)
  cmake_parse_arguments(M "" "" "DEPS;LIBS" ${ARGN})
  vell_layer(${name} ${CMAKE_CURRENT_SOURCE_DIR} ${M_DEPS})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(vell_${name} STATIC ${sources})
  target_include_directories(vell_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  list(TRANSFORM M_DEPS PREPEND vell_ OUTPUT_VARIABLE deps)
  target_link_libraries(vell_${name} PUBLIC ${deps} ${M_LIBS})
  vell_warnings(vell_${name})
endfunction()

# Writes the manifest of the layering test: one line per module, "name dir deps...".
function(vell_write_layers)
  get_property(layers GLOBAL PROPERTY VELL_LAYERS)
  set(text "")
  foreach(name IN LISTS layers)
    get_property(line GLOBAL PROPERTY VELL_LAYER_${name})
    string(APPEND text "${name} ${line}\n")
  endforeach()
  file(WRITE ${PROJECT_BINARY_DIR}/layers.txt "${text}")
endfunction()
