# Settings of the build. Defaults point at the stand-in service on 127.0.0.1 so a fresh
# build works out of the box; a release build for the real service overrides them.
if(WIN32)
  set(_talvora_env_default "win")
elseif(APPLE)
  set(_talvora_env_default "mac")
else()
  set(_talvora_env_default "nix")
endif()

set(TALVORA_API_BASE_URL "http://127.0.0.1:8787/" CACHE STRING "REST API base URL (ends with a slash)")
set(TALVORA_REALTIME_SCHEME "ws" CACHE STRING "Real-time scheme: ws or wss")
set(TALVORA_REALTIME_HOST "127.0.0.1" CACHE STRING "Real-time host")
set(TALVORA_REALTIME_PORT "6001" CACHE STRING "Real-time port")
set(TALVORA_APP_KEY "talvora-dev-key" CACHE STRING "Real-time application key")
set(TALVORA_WEB_CABINET_URL "http://127.0.0.1:8787" CACHE STRING "Web cabinet base URL (no trailing slash)")
set(TALVORA_HELP_PAGE_URL "http://127.0.0.1:8787/ru/help/gpt-in-assistant/" CACHE STRING "AI help page URL")
set(TALVORA_UPDATE_FEED_URL "http://127.0.0.1:8787/update.xml" CACHE STRING "Appcast feed URL")
set(TALVORA_ENVIRONMENT "${_talvora_env_default}" CACHE STRING "Environment name: win, mac, nix, web, ios, android")
set_property(CACHE TALVORA_ENVIRONMENT PROPERTY STRINGS win mac nix web ios android)
# A development service's certificate authority (the stand-in's TLS front makes
# build/devserver-tls/ca.pem); trusted besides the system's. Empty in real builds.
set(TALVORA_EXTRA_CA_FILE "" CACHE FILEPATH "Certificate authority file trusted besides the system's")
set(TALVORA_REQUEST_TIMEOUT_SECONDS "30" CACHE STRING "A REST request that gets no data for this long fails")

configure_file(${CMAKE_CURRENT_LIST_DIR}/talvora_build_config.h.in ${CMAKE_BINARY_DIR}/generated/talvora_build_config.h @ONLY)
