# Sources of core/audiometry, added to zentora_core.
target_sources(zentora_core PRIVATE
)
