# JUCE 7.0.5's VST3 wrapper trusts two things in saved state: the size of its own private block at
# the end (a damaged size makes it read and pass on memory outside the state) and the private
# block itself (read with the value-tree reader that believes the counts it reads). This writes a
# copy of the wrapper with both checked into the build tree and builds the VST3 target with it
# instead of the original. Configure fails if the wrapper no longer has the patched lines.
set(wrapper_dir ${JUCE_MODULES_DIR}/juce_audio_plugin_client/VST3)
set(wrapper_in ${wrapper_dir}/juce_VST3_Wrapper.cpp)
set(wrapper_out ${CMAKE_CURRENT_BINARY_DIR}/juce_VST3_Wrapper_checked.cpp)
file(READ ${wrapper_in} wrapper)

function(vorna_patch_wrapper old new)
  string(FIND "${wrapper}" "${old}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "JUCE's VST3 wrapper (${wrapper_in}) changed: this line is gone:\n${old}\n"
                        "Review plugin/cmake/PatchedVst3Wrapper.cmake.")
  endif()
  string(REPLACE "${old}" "${new}" patched "${wrapper}")
  set(wrapper "${patched}" PARENT_SCOPE)
endfunction()

vorna_patch_wrapper(
  "#include \"../utility/juce_IncludeModuleHeaders.h\"\n"
  "#include \"../utility/juce_IncludeModuleHeaders.h\"\n#include \"StateReader.h\"\n")
vorna_patch_wrapper(
  "auto privateData = ValueTree::readFromData (data, static_cast<size_t> (sizeInBytes));"
  "auto privateData = vorna::readStateTree (data, static_cast<size_t> (sizeInBytes), kJucePrivateDataIdentifier, { \"Bypass\" });")
vorna_patch_wrapper(
  "                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);\n"
  "                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);\n
                // A private block larger than the state around it: the state is damaged.
                if (size < jucePrivDataIdentifierSize + 2 * sizeof (uint64)
                    || privateDataSize > size - jucePrivDataIdentifierSize - 2 * sizeof (uint64))
                    return;\n")

file(CONFIGURE OUTPUT ${wrapper_out} CONTENT "${wrapper}" @ONLY)
set_source_files_properties(${wrapper_out} PROPERTIES
  INCLUDE_DIRECTORIES "${wrapper_dir};${CMAKE_CURRENT_SOURCE_DIR}/src")

get_target_property(wrapper_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
list(FILTER wrapper_sources EXCLUDE REGEX "/juce_audio_plugin_client_VST3\\.cpp$")
list(APPEND wrapper_sources ${wrapper_out})
set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES ${wrapper_sources})
