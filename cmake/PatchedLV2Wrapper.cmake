# JUCE 7.0.5's LV2 wrapper, compiled into our LV2 (and, through the manifest
# helper that loads the built module, writing its description), with fixes:
#
# - cmake/patches/juce_lv2_midi_input.patch: MIDI arrives on an event input of
#   its own ("midi_in"); the control port keeps parameter messages and time
#   positions. With both on one port, Ardour 7.3 sends an audio track's plug-in
#   neither (the patch's header says why).
# - cmake/patches/juce_lv2_ui_no_user_resize.patch: the manifest says that the
#   user may not resize the editor's window (JUCE says it only in ui.ttl, which
#   jalv and Ardour do not read), so hosts give it a window that follows the
#   editor's sizes both ways.
# - cmake/patches/juce_lv2_audio_thread_heap.patch: the block's MidiBuffer reserves what the
#   event inputs can carry in one block, so incoming MIDI (a large SysEx, both inputs full)
#   never grows it on the audio thread.
#
# Each patch file starts with what it fixes and why.

# The patches are written against 7.0.5's wrapper: another JUCE stops here, with
# the reason, rather than with a hunk that no longer applies.
if(NOT JUCE_VERSION VERSION_EQUAL 7.0.5)
  message(FATAL_ERROR "The LV2 wrapper patches (cmake/patches/juce_lv2_*.patch) are written for JUCE 7.0.5, "
                      "found ${JUCE_VERSION}: check the wrapper's event ports and manifest in that version and port the patches.")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/PatchedJuceWrapper.cmake)
lumeris_patch_juce_wrapper(LV2
  FILES juce_audio_plugin_client_LV2.cpp LV2/juce_LV2_Client.cpp
  PATCHES ${CMAKE_CURRENT_LIST_DIR}/patches/juce_lv2_midi_input.patch
          ${CMAKE_CURRENT_LIST_DIR}/patches/juce_lv2_ui_no_user_resize.patch
          ${CMAKE_CURRENT_LIST_DIR}/patches/juce_lv2_audio_thread_heap.patch)
