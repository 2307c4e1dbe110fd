# JUCE 7.0.5's VST3 wrapper, compiled into our VST3, with two patches.
#
# juce_vst3_state_trailer.patch: the wrapper appends its own private data to
# the plug-in's state chunk and, when the host hands the chunk back, reads
# that data's size from the chunk's last bytes and trusts it: a damaged chunk
# (a flipped bit, a truncated or lengthened file) makes it read far outside the
# host's buffer and crash the host. The trailer's sizes are now checked before
# anything is read; a damaged trailer is ignored and the plug-in's own parser
# gets the whole chunk.
#
# juce_vst3_audio_thread_heap.patch: the heap calls the wrapper made on the
# audio thread (tests/host/test_realtime_hosted.cpp counts them).
# - Its buffer mapping (ClientBufferMapperData in juce_audio_processors'
#   juce_VST3Common.h, which the wrapper includes) copied each input bus's
#   channel mapping, channel-index vector included: an allocation and a
#   release per bus in every block. It takes the mapping by reference.
# - The flag that keeps a value the host sent from being reported back was a
#   thread_local: in a plug-in loaded with dlopen the C library allocates the
#   module's thread-local storage on a thread's first use of it, so the first
#   value the host sent on each audio thread allocated there. The threads
#   applying host values are kept in a fixed table of thread ids instead.
# - Incoming MIDI: the block's MidiBuffer reserved 2 KB and grew with more, and
#   each data event (SysEx) became a MidiMessage on the heap
#   (MidiEventList::toMidiBuffer, createSysExMessage) before it was added. The
#   buffer now reserves 256 KB when the plug-in is prepared, a SysEx is put
#   together in storage made with the component, and an event that would not
#   fit in the reserved storage is left out (the MIDI controllers' parameter
#   changes too).
#
# The system's module sources are never changed. Only the wrapper, the file
# that includes it and juce_VST3Common.h are copied into the build tree; the
# copies' line endings are normalised to LF (Debian ships the files with
# CRLF), the wrapper's includes of the module's utility headers point at the
# module, and its include of juce_VST3Common.h points at the copy beside it,
# then the patches are applied with `patch`; a patch that no longer applies
# stops the configure step. JUCE's VST3 hosting (lumeris_juce, used by the host
# tools and tests) keeps compiling the module's own juce_VST3Common.h; it uses
# only the host-side classes there, none of what the patch changes.

# The patch is written against 7.0.5's wrapper: another JUCE stops here, with the
# reason, rather than with a hunk that no longer applies.
if(NOT JUCE_VERSION VERSION_EQUAL 7.0.5)
  message(FATAL_ERROR "The VST3 wrapper patches (cmake/patches/juce_vst3_*.patch) are written "
                      "for JUCE 7.0.5, found ${JUCE_VERSION}: check the wrapper's state-chunk trailer "
                      "code, ClientBufferMapperData's input mapping, the wrapper's inParameterChangedCallback and its MIDI input in that version and port the patches.")
endif()

set(_lumeris_patches
  "${PROJECT_SOURCE_DIR}/cmake/patches/juce_vst3_state_trailer.patch"
  "${PROJECT_SOURCE_DIR}/cmake/patches/juce_vst3_audio_thread_heap.patch")
get_target_property(_lumeris_modules juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
get_target_property(_lumeris_processor_modules juce::juce_audio_processors INTERFACE_JUCE_MODULE_PATH)
set(_lumeris_client "${_lumeris_modules}/juce_audio_plugin_client")
set(_lumeris_stage "${CMAKE_BINARY_DIR}/juce_patched/stage")
set(_lumeris_copy "${CMAKE_BINARY_DIR}/juce_patched/juce_audio_plugin_client")

find_program(LUMERIS_PATCH_PROGRAM patch REQUIRED)
file(REMOVE_RECURSE "${_lumeris_stage}")
# Each file: where it comes from, where its copy goes (relative to the client module).
set(_lumeris_copied
  "${_lumeris_client}/juce_audio_plugin_client_VST3.cpp|juce_audio_plugin_client_VST3.cpp"
  "${_lumeris_client}/VST3/juce_VST3_Wrapper.cpp|VST3/juce_VST3_Wrapper.cpp"
  "${_lumeris_processor_modules}/juce_audio_processors/format_types/juce_VST3Common.h|VST3/juce_VST3Common.h")
set(_lumeris_common_include "#include <juce_audio_processors/format_types/juce_VST3Common.h>")
foreach(entry IN LISTS _lumeris_copied)
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 source)
  list(GET entry 1 relative)
  file(READ "${source}" _text)
  # A changed system source (under the same JUCE version) makes the copy again.
  set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
  string(REPLACE "\r\n" "\n" _text "${_text}")
  # The wrapper's own helpers stay where they are (the module's headers
  # include them too): "../utility/x.h" becomes <juce_audio_plugin_client/utility/x.h>.
  string(REGEX REPLACE "#include \"\\.\\./utility/([A-Za-z_]+\\.h)\""
         "#include <juce_audio_plugin_client/utility/\\1>" _text "${_text}")
  if(relative STREQUAL "VST3/juce_VST3_Wrapper.cpp")
    # The buffer mapping comes from the patched copy beside the wrapper.
    string(FIND "${_text}" "${_lumeris_common_include}" _found)
    if(_found EQUAL -1)
      message(FATAL_ERROR "The VST3 wrapper (${source}) no longer includes juce_VST3Common.h as "
                          "${_lumeris_common_include}: point the include rewrite in ${CMAKE_CURRENT_LIST_FILE} at the new one.")
    endif()
    string(REPLACE "${_lumeris_common_include}" "#include \"juce_VST3Common.h\"" _text "${_text}")
  endif()
  file(WRITE "${_lumeris_stage}/${relative}" "${_text}")
endforeach()
foreach(patch IN LISTS _lumeris_patches)
  execute_process(
    COMMAND "${LUMERIS_PATCH_PROGRAM}" -p1 --forward --batch --fuzz=0 --no-backup-if-mismatch
            -i "${patch}"
    WORKING_DIRECTORY "${_lumeris_stage}"
    RESULT_VARIABLE _result OUTPUT_VARIABLE _output ERROR_VARIABLE _output)
  if(NOT _result EQUAL 0)
    message(FATAL_ERROR "The VST3 wrapper patch ${patch} does not apply to ${_lumeris_client}:\n${_output}")
  endif()
endforeach()
# Copy only what changed, so a configure run does not rebuild the wrapper.
file(GLOB_RECURSE _staged RELATIVE "${_lumeris_stage}" "${_lumeris_stage}/*")
foreach(relative IN LISTS _staged)
  configure_file("${_lumeris_stage}/${relative}" "${_lumeris_copy}/${relative}" COPYONLY)
endforeach()
set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_lumeris_patches})

# The VST3 target compiles the interface library's sources: point them at the copy.
set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY
  INTERFACE_SOURCES "${_lumeris_copy}/juce_audio_plugin_client_VST3.cpp")
