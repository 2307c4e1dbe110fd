# Adds an LV2 plug-in class to the description that JUCE's LV2 manifest
# helper writes (it always declares the plain lv2:Plugin class, so hosts
# would file the plug-in under no category).
#
#   cmake -DTTL=<bundle>/dsp.ttl -DURI=<plug-in URI> -DCLASS=<lv2core class name> -P LV2PluginClass.cmake
#
# Appends one statement, "<URI> a lv2:<CLASS>", written with full URIs so it
# needs none of the file's prefixes; does nothing when it is already there.

foreach(required TTL URI CLASS)
  if(NOT DEFINED ${required} OR "${${required}}" STREQUAL "")
    message(FATAL_ERROR "LV2PluginClass.cmake: ${required} is not set")
  endif()
endforeach()
if(NOT EXISTS "${TTL}")
  message(FATAL_ERROR "LV2PluginClass.cmake: ${TTL} does not exist")
endif()

set(statement "<${URI}> a <http://lv2plug.in/ns/lv2core#${CLASS}> .")
file(READ "${TTL}" contents)
string(FIND "${contents}" "${statement}" found)
if(found EQUAL -1)
  file(APPEND "${TTL}" "\n${statement}\n")
endif()
