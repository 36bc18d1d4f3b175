# Sources of gui/reports, added to zentora_gui.
target_sources(zentora_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/client_list_form.cpp
    ${CMAKE_CURRENT_LIST_DIR}/client_list_window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/group_list_form.cpp
    ${CMAKE_CURRENT_LIST_DIR}/group_list_window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/list_form_parts.cpp
    ${CMAKE_CURRENT_LIST_DIR}/list_window_base.cpp
    ${CMAKE_CURRENT_LIST_DIR}/list_windows.cpp
    ${CMAKE_CURRENT_LIST_DIR}/paragraph_list_form.cpp
    ${CMAKE_CURRENT_LIST_DIR}/paragraph_list_window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/custom_label_form.cpp
    ${CMAKE_CURRENT_LIST_DIR}/custom_label_window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/label_windows.cpp
    ${CMAKE_CURRENT_LIST_DIR}/page_setup_form.cpp
    ${CMAKE_CURRENT_LIST_DIR}/page_setup_window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/print_panel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/printer_choice.cpp
    ${CMAKE_CURRENT_LIST_DIR}/report_output.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shift_list_form.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shift_list_window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_list_form.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_list_window.cpp
)
