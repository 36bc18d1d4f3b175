# Sources of gui/data, added to zentora_gui.
target_sources(zentora_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/backup_form.cpp
    ${CMAKE_CURRENT_LIST_DIR}/backup_window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/data_grid.cpp
    ${CMAKE_CURRENT_LIST_DIR}/date_field.cpp
    ${CMAKE_CURRENT_LIST_DIR}/form_helpers.cpp
    ${CMAKE_CURRENT_LIST_DIR}/integrity_form.cpp
    ${CMAKE_CURRENT_LIST_DIR}/integrity_window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/lookup_combo.cpp
    ${CMAKE_CURRENT_LIST_DIR}/reindex_window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/window_placement.cpp
)
