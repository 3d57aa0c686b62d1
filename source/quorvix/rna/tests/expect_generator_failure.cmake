# Runs the generator TOOL over HEADERS (separated by |) into OUT and passes only when it fails
# naming the property, its range and its field.
file(MAKE_DIRECTORY ${OUT})
string(REPLACE "|" ";" header_list "${HEADERS}")
set(args)
foreach(header ${header_list})
  list(APPEND args --schema-header ${header})
endforeach()
execute_process(COMMAND ${TOOL} ${OUT} ${args} --only rna_wide_range.cc
                RESULT_VARIABLE result ERROR_VARIABLE errors OUTPUT_VARIABLE output)
if(result EQUAL 0)
  message(FATAL_ERROR "the generator accepted a range wider than its field")
endif()
set(expected "qv_makerna: Toy.small: range 1 .. 2147483647 does not fit its field Toy.small of type short (-32768 .. 32767)")
string(FIND "${errors}" "${expected}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "missing message \"${expected}\" in:\n${errors}")
endif()
