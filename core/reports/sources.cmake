# Sources of core/reports, added to zentora_core.
target_sources(zentora_core PRIVATE
)
