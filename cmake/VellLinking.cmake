# How the programs get their third-party libraries. Every shared library a program needs is
# mapped, relocated and symbol-resolved by the dynamic loader before main() runs, which made
# most of the time of a short command such as `vell --version`. So the `vell` executable
# carries the small libraries inside itself, from the static archives Debian ships with the
# development packages; the Python extension module, loaded into someone else's process, and
# the test and benchmark programs keep the shared libraries. The git library is not linked at
# all (the git module loads it when history is first asked for).

# Set on an executable to link the static archives below into it.
define_property(TARGET PROPERTY VELL_STATIC_LIBRARIES
  BRIEF_DOCS "Link the third-party libraries from their static archives"
  FULL_DOCS "Read by the vell_lib_* interface targets of cmake/VellLinking.cmake.")

# vell_third_party(<name> <shared target> <archive file name>): the interface target
# vell_lib_<name>, which is the archive for a target with VELL_STATIC_LIBRARIES set and the
# shared target otherwise (also where no archive is installed).
function(vell_third_party name shared archive)
  find_library(VELL_${name}_ARCHIVE NAMES ${archive})
  add_library(vell_lib_${name} INTERFACE)
  if(VELL_${name}_ARCHIVE)
    target_link_libraries(vell_lib_${name} INTERFACE
      "$<IF:$<BOOL:$<TARGET_PROPERTY:VELL_STATIC_LIBRARIES>>,${VELL_${name}_ARCHIVE},${shared}>")
    # Headers and definitions are the same either way.
    target_include_directories(vell_lib_${name} SYSTEM INTERFACE
      $<TARGET_PROPERTY:${shared},INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_options(vell_lib_${name} INTERFACE
      $<TARGET_PROPERTY:${shared},INTERFACE_COMPILE_OPTIONS>)
  else()
    target_link_libraries(vell_lib_${name} INTERFACE ${shared})
  endif()
endfunction()

vell_third_party(pcre2 PkgConfig::PCRE2 libpcre2-8.a)
vell_third_party(utf8proc PkgConfig::UTF8PROC libutf8proc.a)
# Only SHA-256 is used, but the shared libcrypto alone cost more start-up time (its own
# relocations and initialisers) than everything else the program does for `--version`.
vell_third_party(crypto OpenSSL::Crypto libcrypto.a)

# The formatting library's headers only, without the definition that makes them import the
# shared library: its compiled part is built once into the util module (src/util/fmt_library.cpp).
add_library(vell_lib_fmt INTERFACE)
target_include_directories(vell_lib_fmt SYSTEM INTERFACE
  $<TARGET_PROPERTY:fmt::fmt-header-only,INTERFACE_INCLUDE_DIRECTORIES>)

# vell_static_program(<target>): links the third-party libraries, the C++ runtime and libgcc
# statically into an executable, so that the dynamic loader maps only the C library. Not in
# sanitizer or fuzzing builds, whose runtimes expect the shared C++ runtime.
function(vell_static_program target)
  if(VELL_SANITIZE OR VELL_FUZZ)
    return()
  endif()
  set_target_properties(${target} PROPERTIES VELL_STATIC_LIBRARIES ON)
  target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc LINKER:-O1,--as-needed)
  include(CheckLinkerFlag)
  check_linker_flag(CXX LINKER:-z,pack-relative-relocs VELL_HAVE_PACKED_RELOCATIONS)
  if(VELL_HAVE_PACKED_RELOCATIONS)
    # The position-independent executable's own relocations in a few kilobytes, not 500.
    target_link_options(${target} PRIVATE LINKER:-z,pack-relative-relocs)
  endif()
endfunction()

# The memory allocator of the programs. A whole-repository command makes and frees some
# twenty-five small allocations per item on every thread of the pool, and the C library's
# allocator spent a fifth of such a run in malloc and free and grew its per-thread heaps a
# page fault at a time; mimalloc's thread-local pages took 10-15% off the CPU time of a load
# and of lint with the same peak memory (jemalloc and a tuned C library allocator gained
# less). Only programs get it, by replacing malloc for their whole process: the Python
# module lives in the interpreter's process and keeps the interpreter's allocator. The
# sanitizer and fuzzing builds keep their runtimes' own allocators, which do the checking.
if(NOT VELL_SANITIZE AND NOT VELL_FUZZ)
  find_package(mimalloc 2.0 REQUIRED)
endif()

# vell_program_allocator(<target>): the executable `target` allocates with mimalloc. The test
# programs get it too, so that the comparisons of parallel and one-thread work run on it. Its
# operator new is the program's own (src/program_allocator.cpp), which throws when memory runs
# out where mimalloc's would end the process.
function(vell_program_allocator target)
  if(TARGET mimalloc)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src/program_allocator.cpp)
    target_link_libraries(${target} PRIVATE mimalloc)
  endif()
endfunction()
