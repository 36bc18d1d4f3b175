# Sources of core/app, added to zentora_core.
target_sources(zentora_core PRIVATE
)
