# Checks the rooms' includes against the layering:
#   support      the leaf over the outside libraries: includes no room of the project
#   frame        support and the platform shim
#   withholding, company, config
#                frame, support and the platform shim, never each other
#   library      the library's composition (the service-unit table, the exports, load
#                and unload): every room of the library; no room includes it
#   hostapp      frame, support and the platform shim, never a subsystem nor library
# An include of the form #include "<folder>/..." naming a project folder outside
# the room's arrows fails the check.
#
#   cmake -DROOT=<source tree> [-DSTAMP=<file>] [-DEXCEPTIONS=<file>] -P check_layering.cmake
#
# EXCEPTIONS names a file of "<file> <included path>" lines that stand until the
# include goes (lines starting with # are comments). An exception that no longer
# matches a forbidden include fails the check too, so that none outlives its move.
cmake_minimum_required(VERSION 3.25)
if(NOT ROOT)
  message(FATAL_ERROR "check_layering: ROOT not given")
endif()

set(rooms support frame withholding company config library hostapp)
set(project_folders ${rooms} platform tests bench)
set(allowed_support support)
set(allowed_frame frame support platform)
set(allowed_withholding withholding frame support platform)
set(allowed_company company frame support platform)
set(allowed_config config frame support platform)
set(allowed_library library withholding company config frame support platform)
set(allowed_hostapp hostapp frame support platform)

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
foreach(room IN LISTS rooms)
  file(GLOB_RECURSE sources RELATIVE "${ROOT}"
    "${ROOT}/${room}/*.cpp" "${ROOT}/${room}/*.h" "${ROOT}/${room}/*.c")
  foreach(source IN LISTS sources)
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
    list(APPEND violations "exception \"${exception}\" matches no forbidden include: remove it")
  endif()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "Includes across the layering's arrows:\n  ${text}")
endif()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
