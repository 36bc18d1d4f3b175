# Sources of gui/app, added to zentora_gui.
target_sources(zentora_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/about_box.cpp
    ${CMAKE_CURRENT_LIST_DIR}/background_checks.cpp
    ${CMAKE_CURRENT_LIST_DIR}/help_files.cpp
    ${CMAKE_CURRENT_LIST_DIR}/main_menu.cpp
    ${CMAKE_CURRENT_LIST_DIR}/main_window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/preferences_form.cpp
    ${CMAKE_CURRENT_LIST_DIR}/preferences_window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/set_password_window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/single_instance.cpp
    ${CMAKE_CURRENT_LIST_DIR}/splash_window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/startup.cpp
    ${CMAKE_CURRENT_LIST_DIR}/widget_prompter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/window_registry.cpp
)
