# What the Windows build links, from the prefix that packaging/windows/toolchain.sh fills: Qt's
# base modules, ICU, zlib and nghttp2 built for Windows, and the header-only pieces (QCoro's coroutine
# types, nlohmann's JSON) copied from Debian's packages. GoogleTest is built from Debian's
# sources for the tests.
if(NOT TALVORA_WINDOWS_PREFIX)
  message(FATAL_ERROR "Set TALVORA_WINDOWS_PREFIX to the prefix that packaging/windows/toolchain.sh printed")
endif()

find_package(Qt6 6.4 REQUIRED COMPONENTS Core Concurrent Gui Widgets Network Test)

add_library(talvora_qcoro INTERFACE)
target_include_directories(talvora_qcoro SYSTEM INTERFACE
    ${TALVORA_WINDOWS_PREFIX}/include/qcoro6 ${TALVORA_WINDOWS_PREFIX}/include/qcoro6/qcoro
    ${TALVORA_WINDOWS_PREFIX}/include/qcoro6/QCoro)
target_link_libraries(talvora_qcoro INTERFACE Qt6::Core)
target_compile_options(talvora_qcoro INTERFACE -fcoroutines)
add_library(QCoro6::Core ALIAS talvora_qcoro)

add_library(talvora_json INTERFACE)
target_include_directories(talvora_json SYSTEM INTERFACE ${TALVORA_WINDOWS_PREFIX}/include)
add_library(nlohmann_json::nlohmann_json ALIAS talvora_json)

set(ZLIB_ROOT ${TALVORA_WINDOWS_PREFIX})
find_package(ZLIB REQUIRED)
# The HTTP/2 client's protocol library, linked statically.
find_library(TALVORA_NGHTTP2_LIBRARY NAMES libnghttp2.a nghttp2 PATHS ${TALVORA_WINDOWS_PREFIX}/lib NO_DEFAULT_PATH)
if(TALVORA_NGHTTP2_LIBRARY)
  add_library(talvora_nghttp2 INTERFACE)
  target_include_directories(talvora_nghttp2 SYSTEM INTERFACE ${TALVORA_WINDOWS_PREFIX}/include)
  target_compile_definitions(talvora_nghttp2 INTERFACE NGHTTP2_STATICLIB)
  target_link_libraries(talvora_nghttp2 INTERFACE ${TALVORA_NGHTTP2_LIBRARY} ws2_32)
endif()

set(ICU_ROOT ${TALVORA_WINDOWS_PREFIX})
find_package(ICU REQUIRED COMPONENTS uc i18n)

# The flag subset is a bitmap-only colour font, which Qt's GDI font engine cannot draw; the
# language picker shows the system's rendering of the flags instead.
set(TALVORA_EMOJI_FONT "" CACHE FILEPATH "Color emoji font the flags are cut from (empty: none)")

# Tests run under Wine, through a launcher that finds the DLLs.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/packaging/windows/wine-run.sh ${TALVORA_WINDOWS_PREFIX})
