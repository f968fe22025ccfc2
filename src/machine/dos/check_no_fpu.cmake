# Fails the DOS link when an object holds a maths coprocessor instruction:
# the program must run on a 386 without one. The objects are 16-bit code,
# so they are disassembled as such; every x87 mnemonic begins with "f".
string(REPLACE "|" ";" objects "${OBJECTS}")
execute_process(COMMAND ${OBJDUMP} -d -m i8086 --no-show-raw-insn ${objects}
  OUTPUT_VARIABLE listing RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "objdump failed on the DOS objects")
endif()
string(REGEX MATCHALL "\n *[0-9a-f]+:\tf[a-z]+[^\n]*" fpu_lines "${listing}")
if(fpu_lines)
  message(FATAL_ERROR "maths coprocessor instructions in DOS code:${fpu_lines}")
endif()
