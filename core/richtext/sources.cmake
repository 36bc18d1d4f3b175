# Sources of core/richtext, added to zentora_core.
target_sources(zentora_core PRIVATE
)
