# Where the program fetches its language module before one is loaded. The maker's server does
# not exist, so the default lies under the reserved .invalid domain.
set(KOB_SM_FALLBACK_BASE "https://www.kobrinta.invalid" CACHE STRING
    "Scheme and host of the fixed language-module address (path /lang/kobsm4.lng)")
target_compile_definitions(kob_frame PRIVATE KOB_SM_FALLBACK_BASE="${KOB_SM_FALLBACK_BASE}")
