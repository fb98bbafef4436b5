# Compiles one source of the window logic and then fails the build when anything it included,
# directly or through other headers, lies under the views' folder. The compiler's dependency file
# lists every header the source reached, so no spelling of the include escapes the check.
#
#   cmake -DVIEWS=<folder> -P LogicCompile.cmake -- <compiler command...>
set(command "")
set(in_command FALSE)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(index RANGE ${last})
  set(argument "${CMAKE_ARGV${index}}")
  if(in_command)
    list(APPEND command "${argument}")
  elseif(argument STREQUAL "--")
    set(in_command TRUE)
  endif()
endforeach()

execute_process(COMMAND ${command} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  cmake_language(EXIT 1)
endif()

list(FIND command "-MF" flag)
if(flag EQUAL -1)
  message(FATAL_ERROR "the window logic is compiled without a dependency file, so its includes cannot be checked")
endif()
math(EXPR flag "${flag} + 1")
list(GET command ${flag} dependency_file)
file(READ "${dependency_file}" dependencies)
# One path a line: continuation lines joined, unescaped blanks separating paths.
string(REPLACE "\\\n" " " dependencies "${dependencies}")
string(REPLACE "\\ " "<blank>" dependencies "${dependencies}")
string(REGEX REPLACE "[ \t\r\n]+" ";" dependencies "${dependencies}")

cmake_path(SET views NORMALIZE "${VIEWS}/")
foreach(path ${dependencies})
  string(REPLACE "<blank>" " " path "${path}")
  if(path MATCHES ":$")
    continue()
  endif()
  cmake_path(ABSOLUTE_PATH path NORMALIZE)
  cmake_path(IS_PREFIX views "${path}" NORMALIZE below_views)
  if(below_views)
    # Nothing of the compile stays behind, so the next build compiles the source again.
    list(FIND command "-o" output_flag)
    math(EXPR output_flag "${output_flag} + 1")
    list(GET command ${output_flag} object_file)
    file(REMOVE "${dependency_file}" "${object_file}")
    message(FATAL_ERROR "the window logic is built without the toolkit, but it includes ${path}; "
                        "only the views in Morvane/qt/ may include their headers")
  endif()
endforeach()
