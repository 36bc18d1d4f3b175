# Sources of core/clients, added to zentora_core.
target_sources(zentora_core PRIVATE
)
