# Sources of core/exchange, added to zentora_core: files for other hearing-care and health
# records programs.
target_sources(zentora_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/audiogram_xml.cpp
    ${CMAKE_CURRENT_LIST_DIR}/audiogram_exchange.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fhir_export.cpp
)
