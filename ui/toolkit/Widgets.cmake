# The toolkit's widgets: text button and rows, text editor, scroll bar and viewport, forms and
# the modal viewer, labelled rows, text block and link.
target_sources(lumeris_toolkit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/KVLTextButton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KVLTextEditor.cpp
)
