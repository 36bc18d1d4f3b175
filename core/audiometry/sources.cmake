# Sources of core/audiometry, added to zentora_core.
target_sources(zentora_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/hearing_loss.cpp
    ${CMAKE_CURRENT_LIST_DIR}/loss_settings.cpp
    ${CMAKE_CURRENT_LIST_DIR}/loss_tables.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_codes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_encoding.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_entry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_store.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_row.cpp
    ${CMAKE_CURRENT_LIST_DIR}/threshold_set.cpp
    ${CMAKE_CURRENT_LIST_DIR}/threshold_shift.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shift_store.cpp
)

# Chart drawing and file import.
target_sources(zentora_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/audiogram_chart.cpp
    ${CMAKE_CURRENT_LIST_DIR}/audiogram_import.cpp
    ${CMAKE_CURRENT_LIST_DIR}/audiogram_report_chart.cpp
    ${CMAKE_CURRENT_LIST_DIR}/xml_element_tree.cpp
)

# The paragraph library's rules.
target_sources(zentora_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/paragraphs.cpp
)
