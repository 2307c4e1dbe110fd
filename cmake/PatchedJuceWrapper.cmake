# Compiles one of JUCE's plug-in format wrappers from a patched copy.
#
#   lumeris_patch_juce_wrapper(<format> FILES <file>... PATCHES <patch>...)
#
# <format> names JUCE's wrapper target juce_audio_plugin_client_<format>; FILES are
# the wrapper's sources relative to the juce_audio_plugin_client module, the first
# being the one that target compiles (the others are included by it). The files
# are copied into the build tree (line endings normalised to LF: Debian ships
# them with CRLF; "../utility/x.h" includes pointed at the module, whose headers
# include those helpers too), the patches are applied in order with `patch`
# (exact context, no fuzz: a patch that no longer applies stops the configure
# step), and the target compiles the copy. The system's module sources are never
# changed. Only changed files are rewritten, so a configure run does not rebuild
# the wrapper. The patches and the system's wrapper sources are configure
# dependencies: a change to either (a new patch, or Debian's sources changed
# under the same JUCE version) makes the copy again.
function(lumeris_patch_juce_wrapper format)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "FILES;PATCHES")
  if(NOT ARG_FILES OR NOT ARG_PATCHES)
    message(FATAL_ERROR "lumeris_patch_juce_wrapper(${format}): FILES and PATCHES are required")
  endif()

  get_target_property(modules juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
  set(client "${modules}/juce_audio_plugin_client")
  set(stage "${CMAKE_BINARY_DIR}/juce_patched/stage_${format}")
  # One copy of the module folder for every patched wrapper: their files differ.
  set(copy "${CMAKE_BINARY_DIR}/juce_patched/juce_audio_plugin_client")

  find_program(LUMERIS_PATCH_PROGRAM patch REQUIRED)
  file(REMOVE_RECURSE "${stage}")
  foreach(relative IN LISTS ARG_FILES)
    file(READ "${client}/${relative}" text)
    set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${client}/${relative}")
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REGEX REPLACE "#include \"\\.\\./utility/([A-Za-z_]+\\.h)\""
           "#include <juce_audio_plugin_client/utility/\\1>" text "${text}")
    file(WRITE "${stage}/${relative}" "${text}")
  endforeach()
  foreach(patch_file IN LISTS ARG_PATCHES)
    execute_process(
      COMMAND "${LUMERIS_PATCH_PROGRAM}" -p1 --forward --batch --fuzz=0 --no-backup-if-mismatch -i "${patch_file}"
      WORKING_DIRECTORY "${stage}"
      RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "${patch_file} does not apply to JUCE's ${format} wrapper in ${client}:\n${output}")
    endif()
    set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${patch_file}")
  endforeach()
  foreach(relative IN LISTS ARG_FILES)
    configure_file("${stage}/${relative}" "${copy}/${relative}" COPYONLY)
  endforeach()

  list(GET ARG_FILES 0 compiled)
  set_property(TARGET juce_audio_plugin_client_${format} PROPERTY INTERFACE_SOURCES "${copy}/${compiled}")
endfunction()
