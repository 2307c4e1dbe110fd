# JUCE 7.0.5's VST3 wrapper, compiled into our VST3, with one fix.
#
# The wrapper appends its own private data to the plug-in's state chunk and,
# when the host hands the chunk back, reads that data's size from the chunk's
# last bytes and trusts it: a damaged chunk (a flipped bit, a truncated or
# lengthened file) makes it read far outside the host's buffer and crash the
# host. The wrapper ships in our binary, so we compile it from a copy in the
# build tree with cmake/patches/juce_vst3_state_trailer.patch applied (the
# trailer's sizes are checked before anything is read; a damaged trailer is
# ignored and the plug-in's own parser gets the whole chunk).
#
# The system's module sources are never changed. Only the wrapper and the file
# that includes it are copied; the copy's line endings are normalised to LF
# (Debian ships the file with CRLF) and its includes of the module's utility
# headers point at the module, then the patch is applied with `patch`; a patch
# that no longer applies stops the configure step.

# The patch is written against 7.0.5's wrapper: another JUCE stops here, with the
# reason, rather than with a hunk that no longer applies.
if(NOT JUCE_VERSION VERSION_EQUAL 7.0.5)
  message(FATAL_ERROR "The VST3 wrapper patch (cmake/patches/juce_vst3_state_trailer.patch) is written "
                      "for JUCE 7.0.5, found ${JUCE_VERSION}: check the wrapper's state-chunk trailer "
                      "code in that version and port the patch.")
endif()

set(_lumeris_patch "${PROJECT_SOURCE_DIR}/cmake/patches/juce_vst3_state_trailer.patch")
get_target_property(_lumeris_modules juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
set(_lumeris_client "${_lumeris_modules}/juce_audio_plugin_client")
set(_lumeris_stage "${CMAKE_BINARY_DIR}/juce_patched/stage")
set(_lumeris_copy "${CMAKE_BINARY_DIR}/juce_patched/juce_audio_plugin_client")

find_program(LUMERIS_PATCH_PROGRAM patch REQUIRED)
file(REMOVE_RECURSE "${_lumeris_stage}")
foreach(relative juce_audio_plugin_client_VST3.cpp VST3/juce_VST3_Wrapper.cpp)
  file(READ "${_lumeris_client}/${relative}" _text)
  string(REPLACE "\r\n" "\n" _text "${_text}")
  # The wrapper's own helpers stay where they are (the module's headers
  # include them too): "../utility/x.h" becomes <juce_audio_plugin_client/utility/x.h>.
  string(REGEX REPLACE "#include \"\\.\\./utility/([A-Za-z_]+\\.h)\""
         "#include <juce_audio_plugin_client/utility/\\1>" _text "${_text}")
  file(WRITE "${_lumeris_stage}/${relative}" "${_text}")
endforeach()
execute_process(
  COMMAND "${LUMERIS_PATCH_PROGRAM}" -p1 --forward --batch --fuzz=0 --no-backup-if-mismatch
          -i "${_lumeris_patch}"
  WORKING_DIRECTORY "${_lumeris_stage}"
  RESULT_VARIABLE _result OUTPUT_VARIABLE _output ERROR_VARIABLE _output)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "The VST3 wrapper patch does not apply to ${_lumeris_client}:\n${_output}")
endif()
# Copy only what changed, so a configure run does not rebuild the wrapper.
file(GLOB_RECURSE _staged RELATIVE "${_lumeris_stage}" "${_lumeris_stage}/*")
foreach(relative IN LISTS _staged)
  configure_file("${_lumeris_stage}/${relative}" "${_lumeris_copy}/${relative}" COPYONLY)
endforeach()
set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_lumeris_patch}")

# The VST3 target compiles the interface library's sources: point them at the copy.
set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY
  INTERFACE_SOURCES "${_lumeris_copy}/juce_audio_plugin_client_VST3.cpp")
