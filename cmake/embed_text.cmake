# Writes OUTPUT, a C++ source that answers the bytes of INPUT as
#   std::string_view <NAMESPACE>::<FUNCTION>()
# so that a program carries the file inside itself.
#
#   cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DNAMESPACE=<ns> -DFUNCTION=<name>
#         -DHEADER=<include> -P embed_text.cmake
cmake_minimum_required(VERSION 3.25)
foreach(var INPUT OUTPUT NAMESPACE FUNCTION HEADER)
  if(NOT ${var})
    message(FATAL_ERROR "embed_text: ${var} not given")
  endif()
endforeach()

file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
# Sixteen bytes a line keep the source readable for a compiler's diagnostics.
set(bytes "")
set(at 0)
while(at LESS digits)
  string(SUBSTRING "${hex}" ${at} 32 chunk)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," chunk "${chunk}")
  string(APPEND bytes "${chunk}\n    ")
  math(EXPR at "${at} + 32")
endwhile()
file(WRITE "${OUTPUT}.tmp"
"// Generated at build time from ${INPUT}; do not edit.
#include \"${HEADER}\"

namespace ${NAMESPACE} {
namespace {
constexpr char kBytes[${size} + 1] = {
    ${bytes}'\\0'};
}  // namespace

std::string_view ${FUNCTION}() { return std::string_view(kBytes, ${size}); }

}  // namespace ${NAMESPACE}
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
