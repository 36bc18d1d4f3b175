# Sources of core/reports, added to zentora_core.
target_sources(zentora_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/audiogram_report.cpp
    ${CMAKE_CURRENT_LIST_DIR}/data_test_table.cpp
    ${CMAKE_CURRENT_LIST_DIR}/deleted_list.cpp
    ${CMAKE_CURRENT_LIST_DIR}/interpretation_text.cpp
    ${CMAKE_CURRENT_LIST_DIR}/list_control.cpp
    ${CMAKE_CURRENT_LIST_DIR}/list_csv.cpp
    ${CMAKE_CURRENT_LIST_DIR}/list_xlsx.cpp
    ${CMAKE_CURRENT_LIST_DIR}/list_reports.cpp
    ${CMAKE_CURRENT_LIST_DIR}/list_selection.cpp
    ${CMAKE_CURRENT_LIST_DIR}/list_walk.cpp
    ${CMAKE_CURRENT_LIST_DIR}/label_report.cpp
    ${CMAKE_CURRENT_LIST_DIR}/label_sheet.cpp
    ${CMAKE_CURRENT_LIST_DIR}/loss_report.cpp
    ${CMAKE_CURRENT_LIST_DIR}/page_setup.cpp
    ${CMAKE_CURRENT_LIST_DIR}/report_card.cpp
    ${CMAKE_CURRENT_LIST_DIR}/report_common.cpp
    ${CMAKE_CURRENT_LIST_DIR}/report_engine.cpp
    ${CMAKE_CURRENT_LIST_DIR}/report_pdf.cpp
    ${CMAKE_CURRENT_LIST_DIR}/report_tables.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shift_report.cpp
)
target_link_libraries(zentora_core PUBLIC qpdf::libqpdf)
target_compile_definitions(zentora_core PRIVATE POINTERHOLDER_TRANSITION=4)

# Workbooks of the lists and exports.
target_link_libraries(zentora_core PRIVATE PkgConfig::XLSXWRITER)
