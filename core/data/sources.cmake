# Sources of core/data, added to zentora_core.
target_sources(zentora_core PRIVATE
)
