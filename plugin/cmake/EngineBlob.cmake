# The engine library as C++ source, for every compiler the plug-in builds with: a plain array, not
# an assembler .incbin with object-format directives (MSVC has no GNU assembler; .type, .size and
# .hidden are ELF only), and not a string literal (MSVC caps those at 64 KB).
#
#   cmake -DINPUT=<library> -DOUTPUT=<source.cpp> -P EngineBlob.cmake
#     writes a source that defines vorna::engineBinary() and vorna::engineBinarySize() (declared in
#     src/EngineBlob.h) over INPUT's bytes: a 64-byte aligned array with internal linkage, so the
#     plug-in exports none of it. The source is rewritten only when its text changes, so a library
#     relinked to the same bytes recompiles nothing.
#
#   cmake -DINPUT=<library> -DCHECK=<binary> -P EngineBlob.cmake
#     fails unless the built binary holds INPUT's bytes, in one piece: the plug-in that was built
#     carries the engine that was built, not an older one.
cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED INPUT OR (NOT DEFINED OUTPUT AND NOT DEFINED CHECK))
  message(FATAL_ERROR "usage: cmake -DINPUT=<library> (-DOUTPUT=<source.cpp> | -DCHECK=<binary>) -P EngineBlob.cmake")
endif()

# Reads a whole file as lower-case hex digits, two a byte, and checks that none went missing.
function(read_hex file out)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "EngineBlob: ${file} does not exist")
  endif()
  file(SIZE "${file}" size)
  if(size EQUAL 0)
    message(FATAL_ERROR "EngineBlob: ${file} is empty")
  endif()
  file(READ "${file}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR read "${digits} / 2")
  if(NOT read EQUAL size)
    message(FATAL_ERROR "EngineBlob: read ${read} of the ${size} bytes of ${file}")
  endif()
  set(${out} "${hex}" PARENT_SCOPE)
  set(${out}_size ${size} PARENT_SCOPE)
endfunction()

read_hex("${INPUT}" library)

if(DEFINED CHECK)
  read_hex("${CHECK}" binary)
  # A match of the hex digits counts only on a byte boundary (an even digit offset).
  set(from 0)
  while(TRUE)
    string(FIND "${binary}" "${library}" found)
    if(found EQUAL -1)
      message(FATAL_ERROR "EngineBlob: ${CHECK} does not hold the ${library_size} bytes of ${INPUT}")
    endif()
    math(EXPR at "${from} + ${found}")
    math(EXPR odd "${at} % 2")
    if(NOT odd)
      break()
    endif()
    math(EXPR from "${at} + 1")
    math(EXPR next "${found} + 1")
    string(SUBSTRING "${binary}" ${next} -1 binary)
  endwhile()
  math(EXPR at "${at} / 2")
  message(STATUS "${CHECK} holds the ${library_size} bytes of ${INPUT} at offset ${at}")
  return()
endif()

# 32 bytes a line, each as 0xNN. CMake's regular expressions have no {n}, hence the spelt-out run.
string(REPEAT "[0-9a-f]" 64 line)
string(REGEX REPLACE "(${line})" "\\1\n" library "${library}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," library "${library}")

get_filename_component(name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.tmp"
"// Generated at build time from ${name} by EngineBlob.cmake: do not edit.
#include \"EngineBlob.h\"

namespace vorna {
namespace {

alignas(64) const uint8_t kEngine[${library_size}] = {
${library}
};

}  // namespace

const uint8_t* engineBinary() { return kEngine; }
size_t engineBinarySize() { return sizeof(kEngine); }

}  // namespace vorna
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
