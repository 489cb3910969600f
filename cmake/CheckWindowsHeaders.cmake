# Fails when windows.h (or another Win32 header) is included anywhere but in
# a "*_win" source or header: the data and computation code must build and be
# tested natively.
file(GLOB_RECURSE files ${SOURCE_ROOT}/src/*.cpp ${SOURCE_ROOT}/src/*.h ${SOURCE_ROOT}/tools/*.cpp
     ${SOURCE_ROOT}/tools/*.h ${SOURCE_ROOT}/fuzz/*.cpp ${SOURCE_ROOT}/bench/*.cpp)
set(offenders)
foreach(file IN LISTS files)
  if(file MATCHES "_win(_test)?\\.(cpp|h)$")
    continue()
  endif()
  file(STRINGS ${file} hits REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](windows|winbase|wininet|winsock2|commctrl|commdlg|shlobj|shellapi|wincrypt|bcrypt)\\.h[>\"]")
  if(hits)
    list(APPEND offenders ${file})
  endif()
endforeach()
if(offenders)
  list(JOIN offenders "\n  " text)
  message(FATAL_ERROR "Win32 headers outside *_win files:\n  ${text}")
endif()
message(STATUS "No Win32 header outside *_win files")
