# Sources of gui/clients, added to zentora_gui.
target_sources(zentora_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/browse_common.cpp
    ${CMAKE_CURRENT_LIST_DIR}/client_browse_form.cpp
    ${CMAKE_CURRENT_LIST_DIR}/client_browse_window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_browse_form.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_browse_window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/client_entry_form.cpp
    ${CMAKE_CURRENT_LIST_DIR}/client_entry_window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/data_entry_form.cpp
    ${CMAKE_CURRENT_LIST_DIR}/data_entry_window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/lookup_form.cpp
    ${CMAKE_CURRENT_LIST_DIR}/lookup_window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/read_only_audiogram.cpp
    ${CMAKE_CURRENT_LIST_DIR}/switch_form.cpp
    ${CMAKE_CURRENT_LIST_DIR}/switch_window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/untag_form.cpp
    ${CMAKE_CURRENT_LIST_DIR}/untag_window.cpp
)
