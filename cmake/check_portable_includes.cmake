# Fails when portable code includes what the 16-bit build cannot have, or
# reaches past the layer below it. Run as
#   cmake -DSOURCE_DIR=<src> -DPORTABLE_DIRS=<dir>|<dir>... -P check_portable_includes.cmake
# PORTABLE_DIRS are the folders of tickwave_portable_library(), absolute.
#
# Every folder may include the machine interface (machine/machine.h, the
# BIOS data area's places, machine/bios_data_area.h, and the DOS codes,
# machine/dos_codes.h), the freestanding
# headers <cstdint> and <cstddef>, and the headers of its own folder; and
# besides them what the table below allows. No #if: the same text is
# compiled for both machines.

cmake_minimum_required(VERSION 3.24)

set(allowed_program/runtime "")
set(allowed_program/viewer "program/runtime")
set(allowed_program/longname "program/runtime")
set(allowed_program/entry "program/runtime;program/longname;program/viewer")
set(machine_interface "machine/machine.h;machine/bios_data_area.h;machine/dos_codes.h")
set(freestanding "cstdint;cstddef")

string(REPLACE "|" ";" dirs "${PORTABLE_DIRS}")
set(faults "")
foreach(dir ${dirs})
  file(RELATIVE_PATH folder ${SOURCE_DIR} ${dir})
  if(NOT DEFINED allowed_${folder})
    string(APPEND faults "\n  ${folder}: a portable folder without a rule here; add one")
    continue()
  endif()
  set(folders ${folder} ${allowed_${folder}})
  list(JOIN folders ", " shown_folders)
  file(GLOB files ${dir}/*.cpp ${dir}/*.h)
  foreach(file ${files})
    file(RELATIVE_PATH name ${SOURCE_DIR} ${file})
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*(include|if)")
    foreach(line ${lines})
      if(line MATCHES "^[ \t]*#[ \t]*if")
        string(APPEND faults "\n  ${name}: ${line} (portable code does not switch on the build)")
      elseif(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
        if(NOT CMAKE_MATCH_1 IN_LIST freestanding)
          string(APPEND faults "\n  ${name}: ${line} (only <cstdint> and <cstddef>)")
        endif()
      elseif(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
        set(header ${CMAKE_MATCH_1})
        get_filename_component(header_folder ${header} DIRECTORY)
        if(NOT header IN_LIST machine_interface AND NOT header_folder IN_LIST folders)
          string(APPEND faults "\n  ${name}: ${line} (${folder} may include ${shown_folders} and the machine interface)")
        endif()
      else()
        string(APPEND faults "\n  ${name}: ${line} (an include this check cannot read)")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "portable code includes what it may not:${faults}")
endif()
