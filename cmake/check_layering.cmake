# Checks the rooms' includes against the layering:
#   support      the leaf over the outside libraries: includes no room of the project
#   frame        support and the platform shim
#   withholding, company, config
#                frame, support and the platform shim, never each other
#   hostapp      frame, support and the platform shim, never a subsystem
# An include of the form #include "<folder>/..." naming a project folder outside
# the room's arrows fails the check. frame/service_units.cpp is the product
# library's table of service units, the one place that names the subsystems; it
# belongs to the shared library, not to the frame's.
#
#   cmake -DROOT=<source tree> [-DSTAMP=<file>] [-DEXCEPTIONS=<file>] -P check_layering.cmake
#
# EXCEPTIONS names a file of "<file> <included path>" lines that stand until the
# include goes (lines starting with # are comments).
cmake_minimum_required(VERSION 3.25)
if(NOT ROOT)
  message(FATAL_ERROR "check_layering: ROOT not given")
endif()

set(project_folders support frame withholding company config hostapp platform tests bench)
set(allowed_support support)
set(allowed_frame frame support platform)
set(allowed_withholding withholding frame support platform)
set(allowed_company company frame support platform)
set(allowed_config config frame support platform)
set(allowed_hostapp hostapp frame support platform)
set(composition_files frame/service_units.cpp)

set(exceptions)
if(EXCEPTIONS AND EXISTS "${EXCEPTIONS}")
  file(STRINGS "${EXCEPTIONS}" lines)
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    endif()
    string(REGEX REPLACE "[ \t]+" "|" line "${line}")
    list(APPEND exceptions "${line}")
  endforeach()
endif()

set(violations)
set(used_exceptions)
foreach(room support frame withholding company config hostapp)
  file(GLOB_RECURSE sources RELATIVE "${ROOT}"
    "${ROOT}/${room}/*.cpp" "${ROOT}/${room}/*.h" "${ROOT}/${room}/*.c")
  foreach(source IN LISTS sources)
    if(source IN_LIST composition_files)
      continue()
    endif()
    file(STRINGS "${ROOT}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[A-Za-z0-9_]+/")
    foreach(include IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" path "${include}")
      string(REGEX REPLACE "/.*$" "" folder "${path}")
      if(NOT folder IN_LIST project_folders OR folder IN_LIST allowed_${room})
        continue()
      endif()
      if("${source}|${path}" IN_LIST exceptions)
        list(APPEND used_exceptions "${source}|${path}")
        continue()
      endif()
      list(APPEND violations "${source}: #include \"${path}\" (${room} may not use ${folder})")
    endforeach()
  endforeach()
endforeach()

foreach(exception IN LISTS exceptions)
  if(NOT exception IN_LIST used_exceptions)
    string(REPLACE "|" " " exception "${exception}")
    message(STATUS "check_layering: the exception \"${exception}\" is no longer needed")
  endif()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "Includes across the layering's arrows:\n  ${text}")
endif()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
