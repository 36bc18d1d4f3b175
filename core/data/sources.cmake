# Sources of core/data, added to zentora_core.
target_sources(zentora_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/backup.cpp
    ${CMAKE_CURRENT_LIST_DIR}/code_page.cpp
    ${CMAKE_CURRENT_LIST_DIR}/data_folder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/data_module.cpp
    ${CMAKE_CURRENT_LIST_DIR}/data_table.cpp
    ${CMAKE_CURRENT_LIST_DIR}/demo_data.cpp
    ${CMAKE_CURRENT_LIST_DIR}/exclusive_use.cpp
    ${CMAKE_CURRENT_LIST_DIR}/grid_colours.cpp
    ${CMAKE_CURRENT_LIST_DIR}/integrity_check.cpp
    ${CMAKE_CURRENT_LIST_DIR}/record_action.cpp
    ${CMAKE_CURRENT_LIST_DIR}/reindex.cpp
    ${CMAKE_CURRENT_LIST_DIR}/schema.cpp
    ${CMAKE_CURRENT_LIST_DIR}/split_zip.cpp
    ${CMAKE_CURRENT_LIST_DIR}/table_model.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tag_pictures.cpp
    ${CMAKE_CURRENT_LIST_DIR}/text_ops.cpp
    ${CMAKE_CURRENT_LIST_DIR}/zip_archive.cpp
)
# Backup archives: libzip (deflate, AES-256); the split form is written here on top of it.
target_link_libraries(zentora_core PRIVATE PkgConfig::LIBZIP)
