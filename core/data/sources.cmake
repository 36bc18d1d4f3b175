# Sources of core/data, added to zentora_core.
target_sources(zentora_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/code_page.cpp
    ${CMAKE_CURRENT_LIST_DIR}/data_folder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/data_module.cpp
    ${CMAKE_CURRENT_LIST_DIR}/data_table.cpp
    ${CMAKE_CURRENT_LIST_DIR}/demo_data.cpp
    ${CMAKE_CURRENT_LIST_DIR}/grid_colours.cpp
    ${CMAKE_CURRENT_LIST_DIR}/record_action.cpp
    ${CMAKE_CURRENT_LIST_DIR}/reindex.cpp
    ${CMAKE_CURRENT_LIST_DIR}/schema.cpp
    ${CMAKE_CURRENT_LIST_DIR}/table_model.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tag_pictures.cpp
    ${CMAKE_CURRENT_LIST_DIR}/text_ops.cpp
)
