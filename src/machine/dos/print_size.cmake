# Prints the size of a DOS executable after its link.
file(SIZE ${EXE} size_bytes)
get_filename_component(name ${EXE} NAME)
message(STATUS "${name}: ${size_bytes} bytes")
