# The toolkit's widgets: text button and rows, text editor, scroll bar and viewport, forms and
# the modal viewer, labelled rows, text block and link.
target_sources(lumeris_toolkit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/KVLTextButton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KVLTextEditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KVLScrollBar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KVLGenericForm.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KVLLabelledComponents.cpp
)
# The scroll bar's 16-byte thumb record is a std::atomic (g++ calls libatomic for it).
target_link_libraries(lumeris_toolkit PUBLIC atomic)
