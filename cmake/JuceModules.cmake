# The JUCE modules the project uses, compiled once per configuration into one
# static library, lumeris_juce. The plug-in, the framework, the UI layers and
# the tests link it instead of compiling the module sources again.
#
#   target_link_libraries(<target> PUBLIC lumeris_juce)
#
# gives the module include paths, the JUCE_MODULE_AVAILABLE_* definitions and
# the module configuration below; code includes the module headers directly
# (#include <juce_gui_basics/juce_gui_basics.h>).
#
# The plug-in client module (juce_audio_plugin_client) is not part of it: the
# plug-in target compiles it with its own JucePlugin_* definitions.
# JUCE_MODAL_LOOPS_PERMITTED stays off here; a test executable that runs a
# dispatch loop defines it on its own target only.

set(LUMERIS_JUCE_MODULES
  juce_core
  juce_events
  juce_data_structures
  juce_graphics
  juce_gui_basics
  juce_gui_extra
  juce_audio_basics
  juce_audio_formats
  juce_audio_devices
  juce_audio_processors
  juce_audio_utils
  juce_opengl
  juce_dsp
)
# The ThreadSanitizer and fuzzing builds make only their own tests (the
# framework, the UI and their thread tests, the fuzz targets): no plug-in,
# no host, no renderer. They leave out the modules only those need (audio
# devices, file formats, the utilities and DSP modules) and plug-in hosting
# (the LV2 host's libraries and the VST3 host), which were about a third of
# JUCE's compile time there.
set(LUMERIS_JUCE_HOSTING 1)
if(LUMERIS_ONLY_LABEL)
  list(REMOVE_ITEM LUMERIS_JUCE_MODULES juce_audio_formats juce_audio_devices juce_audio_utils juce_dsp)
  set(LUMERIS_JUCE_HOSTING 0)
endif()

# Configuration shared by the library and everything that includes JUCE headers
# through it. Debian's JUCE is de-vendored: no bundled FLAC, Ogg, curl or web view.
set(LUMERIS_JUCE_CONFIG
  JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
  JUCE_USE_FLAC=0
  JUCE_USE_OGGVORBIS=0
  JUCE_USE_MP3AUDIOFORMAT=0
  JUCE_USE_LAME_AUDIO_FORMAT=0
  JUCE_USE_WINDOWS_MEDIA_FORMAT=0
  JUCE_WEB_BROWSER=0
  JUCE_USE_CURL=0
  JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
  JUCE_USE_CAMERA=0
  JUCE_PLUGINHOST_VST=0
  # VST3 and LV2 hosting (the host tools and host tests load the built
  # plug-in). Debian's package keeps the VST3 SDK and the lilv/serd/sord
  # sources under juce_audio_processors/format_types; with hosting on, the
  # VST3 wrapper includes the SDK headers only, so nothing is compiled twice.
  JUCE_PLUGINHOST_VST3=${LUMERIS_JUCE_HOSTING}
  JUCE_PLUGINHOST_LV2=${LUMERIS_JUCE_HOSTING}
  JUCE_PLUGINHOST_AU=0
  JUCE_PLUGINHOST_LADSPA=0
  JUCE_JACK=0
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_REPORT_APP_USAGE=0
  JUCE_STRICT_REFCOUNTEDPOINTER=1
)

add_library(lumeris_juce STATIC)

# PRIVATE: the module sources are compiled into this library only. A static
# library still passes the modules' link dependencies (pthread, dl, rt, GL,
# freetype, ALSA, ...) on to whoever links it.
foreach(module IN LISTS LUMERIS_JUCE_MODULES)
  target_link_libraries(lumeris_juce PRIVATE juce::${module})
endforeach()

# JPEG and PNG support of juce_graphics use the system libraries (the bundled
# copies are removed from Debian's package); the GZIP streams use system zlib.
pkg_check_modules(LUMERIS_ZLIB REQUIRED IMPORTED_TARGET zlib)
target_link_libraries(lumeris_juce PRIVATE
  juce::pkgconfig_JUCE_IMG_LINUX_DEPS
  PkgConfig::LUMERIS_ZLIB)

target_compile_definitions(lumeris_juce
  PUBLIC ${LUMERIS_JUCE_CONFIG}
  # JUCE_STANDALONE_APPLICATION is not re-exported: the plug-in target
  # defines it itself (JucePlugin_Build_Standalone).
  PRIVATE JUCE_STANDALONE_APPLICATION=0)

# Re-export what the module targets give their users: include paths and the
# JUCE_MODULE_AVAILABLE_* definitions (and the modules' own defines, e.g. LINUX=1).
set(_lumeris_juce_defs "$<TARGET_PROPERTY:lumeris_juce,COMPILE_DEFINITIONS>")
target_compile_definitions(lumeris_juce INTERFACE
  "$<FILTER:${_lumeris_juce_defs},EXCLUDE,^JUCE_STANDALONE_APPLICATION>")
target_include_directories(lumeris_juce SYSTEM INTERFACE
  "$<TARGET_PROPERTY:lumeris_juce,INCLUDE_DIRECTORIES>")
target_compile_features(lumeris_juce PUBLIC cxx_std_17)

set_target_properties(lumeris_juce PROPERTIES
  POSITION_INDEPENDENT_CODE ON
  C_VISIBILITY_PRESET hidden
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)
# Frame pointers in every build: the sanitizers' stacks (and a profiler's)
# then run on through JUCE's code into ours and the libraries it calls, also
# where JUCE is not instrumented (the AddressSanitizer build, below).
target_compile_options(lumeris_juce PRIVATE -fno-omit-frame-pointer)

# The checking builds run JUCE only under the tests.
# - ThreadSanitizer and fuzzing: JUCE is instrumented like the rest (the
#   thread checker must see every access of JUCE's own threads and locks, the
#   fuzzer the coverage of JUCE's parsers), at -O1 (after the build type's
#   -O3, so this level holds), about half the compile time of -O3 once
#   instrumented.
# - AddressSanitizer + UndefinedBehaviorSanitizer: JUCE is compiled exactly
#   as in the Release build, uninstrumented, so the compiler cache hands the
#   Release build's objects over (instrumented, the modules were a fifth of
#   that build: 16 of its 76 CPU-minutes). The sanitizers still check all of
#   our code, JUCE's inline and template code compiled into it, every
#   allocation (leaks included) and the C library calls JUCE makes (memcpy,
#   strlen, ...); an access out of bounds inside JUCE's compiled module code
#   is what goes unseen.
# The Release build keeps the build type's level: the shipped plug-in runs it.
if(LUMERIS_SANITIZER_FLAGS AND NOT LUMERIS_SANITIZE STREQUAL "address")
  target_compile_options(lumeris_juce PRIVATE ${LUMERIS_SANITIZER_FLAGS} -O1)
endif()
