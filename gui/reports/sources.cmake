# Sources of gui/reports, added to zentora_gui.
target_sources(zentora_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/print_panel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/report_output.cpp
)
