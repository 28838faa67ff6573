# One static library per module. A module links only the modules below it, so a
# call upwards in the layering fails to link.

function(vell_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Werror
    # g++ 12 at -O3 reports std::string appends as overlapping copies (a known false
    # positive of -Wrestrict), which would fail a Release build.
    $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
endfunction()

# vell_module(<name> [DEPS <modules below>...] [LIBS <third-party targets>...])
# Sources are every .cpp file at or below the calling directory.
function(vell_module name)
  cmake_parse_arguments(M "" "" "DEPS;LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(vell_${name} STATIC ${sources})
  target_include_directories(vell_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  list(TRANSFORM M_DEPS PREPEND vell_ OUTPUT_VARIABLE deps)
  target_link_libraries(vell_${name} PUBLIC ${deps} ${M_LIBS})
  vell_warnings(vell_${name})
endfunction()
