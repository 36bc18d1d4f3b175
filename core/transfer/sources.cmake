# Sources of core/transfer, added to zentora_core.
target_sources(zentora_core PRIVATE
)
