# Sources of gui/richtext, added to zentora_gui.
target_sources(zentora_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/find_replace_dialog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rich_text_editor.cpp
    ${CMAKE_CURRENT_LIST_DIR}/spell_check_dialog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/spelling_config_dialog.cpp
)
