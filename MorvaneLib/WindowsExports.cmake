# Writes the module-definition file of the Windows DLL: every function the archive defines whose
# name is one of ENTRIES, as a C name or in namespace morvane (any parameters, so its mangled
# name begins "_ZN7morvane" and the entry's length and name, then "E").
#   cmake -DNM=... -DARCHIVE=... -DENTRIES=a;b -DOUTPUT=... -P WindowsExports.cmake
execute_process(COMMAND ${NM} -g --defined-only ${ARCHIVE} OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL " T [^\n]+" functions "${symbols}")
set(exports "")
foreach(function ${functions})
  string(SUBSTRING "${function}" 3 -1 symbol)
  foreach(entry ${ENTRIES})
    string(LENGTH "${entry}" length)
    if(symbol STREQUAL entry OR symbol MATCHES "^_ZN7morvane${length}${entry}E")
      list(APPEND exports ${symbol})
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES exports)
list(SORT exports)
list(JOIN exports "\n" lines)
file(WRITE ${OUTPUT} "EXPORTS\n${lines}\n")
