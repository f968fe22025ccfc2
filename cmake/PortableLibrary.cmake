# The program's portable code (the run-time, the long-name layer, the
# viewer, the program's entry) is built three ways: as a Linux library
# against the simulated PC, by the 16-bit guard, and into TICKWAVE.EXE.
# tickwave_portable_library() registers a folder's library in all three at
# once; it must be called before src/machine/dos and anything that links
# the program (src/frontend/linux, tests) are added.
#
# Sources are every *.cpp of the folder (a glob with CONFIGURE_DEPENDS, as
# everywhere in the tree): a new file needs no CMake change.

# tickwave_portable_library(NAME [LINKS library...])
#   NAME   the Linux static library, e.g. tw_viewer; the guard's objects
#          are NAME_m16.
#   LINKS  the portable libraries this one calls.
function(tickwave_portable_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LINKS")
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  if(arg_LINKS)
    target_link_libraries(${name} PUBLIC ${arg_LINKS})
  endif()
  tickwave_m16_guard(${name}_m16 ${sources})
  set_property(GLOBAL APPEND PROPERTY TICKWAVE_PORTABLE_LIBRARIES ${name})
  set_property(GLOBAL APPEND PROPERTY TICKWAVE_PORTABLE_SOURCES ${sources})
  set_property(GLOBAL APPEND PROPERTY TICKWAVE_PORTABLE_DIRS ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()

# Sets out_var to the link item of the whole program on the simulated PC:
# the portable libraries call the machine interface that tw_pcsim answers,
# and tw_pcsim starts the program, so they form one group, searched again
# until nothing is left unresolved.
function(tickwave_program_link_group out_var)
  get_property(libraries GLOBAL PROPERTY TICKWAVE_PORTABLE_LIBRARIES)
  list(JOIN libraries "," members)
  set(${out_var} "$<LINK_GROUP:RESCAN,${members},tw_pcsim>" PARENT_SCOPE)
endfunction()
