# Sources of gui/audiometry, added to zentora_gui.
target_sources(zentora_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/paragraph_window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_entry_form.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_entry_widgets.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_entry_window.cpp
)

# The paragraph library's pictures.
target_sources(zentora_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/paragraph_tag_icon.cpp
)
