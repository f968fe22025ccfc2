# The 16-bit guard: everything that must run on DOS is also compiled with
# g++ -m16, freestanding, so that nothing a real-mode build lacks (heap,
# exceptions, iostream, 64-bit pointers) creeps in. The objects are only
# compiled, not linked; the DOS build links its own.
#
# The flags are GCC's (clang has no -mpreferred-stack-boundary and no
# -mregparm for 16-bit code): with another compiler the Linux targets are
# built without the guard, and the DOS build is left out (CMakeLists.txt).
set(TICKWAVE_M16_GUARD OFF)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT EMSCRIPTEN)
  set(TICKWAVE_M16_GUARD ON)
endif()
set(TICKWAVE_M16_FLAGS
  -m16 -march=i386 -Os -ffreestanding -fno-exceptions -fno-rtti
  -fno-threadsafe-statics -fno-pic -fno-asynchronous-unwind-tables
  -fno-stack-protector -fcf-protection=none -fno-delete-null-pointer-checks
  -mregparm=3 -mpreferred-stack-boundary=2 -fno-sanitize=all)

function(tickwave_m16_guard name)
  # Emscripten's compiler has no 16-bit target, clang none that these
  # flags name; a g++ build guards the same sources.
  if(NOT TICKWAVE_M16_GUARD)
    return()
  endif()
  add_library(${name} OBJECT ${ARGN})
  target_compile_options(${name} PRIVATE ${TICKWAVE_M16_FLAGS} -U_FORTIFY_SOURCE)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_include_directories(${name} SYSTEM PRIVATE
    ${PROJECT_SOURCE_DIR}/src/machine/dos/m16guard)
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
endfunction()
