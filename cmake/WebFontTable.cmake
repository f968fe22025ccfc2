# The web build's font table: the frame renderer's table is written by a
# tool (src/frontend/common/render/tools/make_vga_font) that a WebAssembly build cannot
# run, so it is compiled with the build machine's own compiler and run
# once here, at configure time, unless TICKWAVE_VGA_FONT_TABLE names one.
if(NOT TICKWAVE_VGA_FONT_TABLE)
  set(TICKWAVE_VGA_FONT /usr/share/fonts/pc/Px_IBM_VGA9.ttf CACHE FILEPATH
      "The IBM VGA 9x16 TrueType font (Debian's fonts-pc)")
  set(tool_dir ${CMAKE_BINARY_DIR}/host-tools)
  set(table ${tool_dir}/vga_font_table.cpp)
  file(MAKE_DIRECTORY ${tool_dir})
  execute_process(COMMAND pkg-config --cflags --libs freetype2
    OUTPUT_VARIABLE freetype_flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "the web build needs FreeType on the build machine (libfreetype-dev)")
  endif()
  separate_arguments(freetype_flags UNIX_COMMAND "${freetype_flags}")
  execute_process(
    COMMAND c++ -std=c++20 -O1 -I${PROJECT_SOURCE_DIR}/src
            ${PROJECT_SOURCE_DIR}/src/frontend/common/render/tools/make_vga_font.cpp ${freetype_flags}
            -o ${tool_dir}/make_vga_font
    RESULT_VARIABLE failed)
  if(NOT failed)
    execute_process(COMMAND ${tool_dir}/make_vga_font ${TICKWAVE_VGA_FONT} ${table}
      RESULT_VARIABLE failed)
  endif()
  if(failed)
    message(FATAL_ERROR "could not write the VGA font table for the web build")
  endif()
  set(TICKWAVE_VGA_FONT_TABLE ${table} CACHE FILEPATH
      "A font table make_vga_font wrote; empty: generate it in this build" FORCE)
endif()
