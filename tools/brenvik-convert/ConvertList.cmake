# Converts one filter list at build time, keeping the refused lines in a log beside the output:
#   cmake -DCONVERTER=... -DINPUT=... -DOUTPUT=... -DLIMIT=... -P ConvertList.cmake
execute_process(
  COMMAND ${CONVERTER} ${INPUT} -o ${OUTPUT} --limit ${LIMIT}
  OUTPUT_FILE ${OUTPUT}.refused.txt
  ERROR_VARIABLE summary
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "converting ${INPUT} failed: ${summary}")
endif()
string(STRIP "${summary}" summary)
get_filename_component(name ${OUTPUT} NAME)
message(STATUS "${name}: ${summary}")
