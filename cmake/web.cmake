# The browser build (cmake --preset web, through emcmake): the machine, the program and the
# browser front-end compiled to WebAssembly, put with the page's script into one self-contained
# page, build/web/kalvo.html, that works from disk and from any static server. No host library:
# the screen is the page's canvas; the printouts are the program's own page formats, compressed
# by its own row compressor (png.cpp takes no zlib without KALVO_HAVE_ZLIB).

set(src ${PROJECT_SOURCE_DIR}/src)
set(web ${src}/frontends/web)

# emcc's JavaScript tools need Debian's node modules (acorn), which a node from elsewhere does not
# look in by itself.
set(KALVO_NODE_PATH /usr/share/nodejs CACHE PATH "Where the node modules of emcc's tools are")
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${KALVO_NODE_PATH})

add_executable(kalvo_web
    ${KALVO_PC_SOURCES}
    ${KALVO_PROGRAM_SOURCES}
    ${src}/batch/check.cpp
    ${src}/batch/letters.cpp
    ${src}/frontends/common/cp437.cpp
    ${src}/frontends/common/frame.cpp
    ${src}/frontends/common/palette.cpp
    ${src}/frontends/common/pdf.cpp
    ${src}/frontends/common/png.cpp
    ${src}/frontends/common/printout_files.cpp
    ${src}/frontends/common/rowdeflate.cpp
    ${src}/frontends/common/screenshot.cpp
    ${src}/frontends/headless/keyscript.cpp
    ${src}/main_web.cpp
    ${web}/web.cpp
)
target_include_directories(kalvo_web PRIVATE ${src})
target_link_libraries(kalvo_web PRIVATE kalvo_warnings)
# clang asks for no capture of a reference bound to a global (the vertex walker's list), which
# g++ needs; the capture stays.
target_compile_options(kalvo_web PRIVATE -Wno-unused-lambda-capture)
set_target_properties(kalvo_web PROPERTIES OUTPUT_NAME kalvo SUFFIX .js)

# The examples in the program's folder, as the installed program finds them beside it.
file(GLOB KALVO_WEB_EXAMPLES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/examples/*.DAT)
set(KALVO_WEB_EMBED)
foreach(example ${KALVO_WEB_EXAMPLES})
    get_filename_component(example_name ${example} NAME)
    list(APPEND KALVO_WEB_EMBED "SHELL:--embed-file ${example}@/kalvo/${example_name}")
endforeach()

# ASYNCIFY lets a key read wait in emscripten_sleep while the browser runs; the wasm travels
# inside the script (a page from file:// cannot fetch one); the exit status reaches the page;
# the string calls carry the name of a data file the page adds to the checker and its findings
# back (ccall cannot be used: it takes a call made while the program sleeps for an async one).
target_link_options(kalvo_web PRIVATE
    -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
    -sSINGLE_FILE=1 -sENVIRONMENT=web -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1
    "SHELL:-sEXPORTED_RUNTIME_METHODS=FS,addRunDependency,removeRunDependency,lengthBytesUTF8,stringToUTF8,UTF8ToString"
    ${KALVO_WEB_EMBED})
set_property(TARGET kalvo_web APPEND PROPERTY LINK_DEPENDS ${KALVO_WEB_EXAMPLES})

# The page's table of named keys, written from the program's key table by tools/page_keys,
# built here too and run under node (the toolchain's emulator) on the build machine's files.
add_executable(kalvo_page_keys ${PROJECT_SOURCE_DIR}/tools/page_keys.cpp)
target_include_directories(kalvo_page_keys PRIVATE ${src})
target_link_libraries(kalvo_page_keys PRIVATE kalvo_warnings)
target_link_options(kalvo_page_keys PRIVATE -sNODERAWFS=1 -sENVIRONMENT=node -sSINGLE_FILE=1)
add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/page_keys.js
    COMMAND kalvo_page_keys ${CMAKE_BINARY_DIR}/page_keys.js
    DEPENDS kalvo_page_keys
    COMMENT "Writing the page's key table"
    VERBATIM)

# Our own page with the page's script and the program put inside it (emcc's own page maker is
# not used: its minifier breaks at -O2).
add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/kalvo.html
    COMMAND ${CMAKE_COMMAND} -DTEMPLATE=${web}/page.html
            -DPAGE_KEYS_JS=${CMAKE_BINARY_DIR}/page_keys.js -DPAGE_JS=${web}/page.js
            -DPROGRAM_JS=$<TARGET_FILE:kalvo_web> -DOUTPUT=${CMAKE_BINARY_DIR}/kalvo.html
            -P ${PROJECT_SOURCE_DIR}/cmake/web-page.cmake
    DEPENDS kalvo_web ${CMAKE_BINARY_DIR}/page_keys.js ${web}/page.html ${web}/page.js
            ${PROJECT_SOURCE_DIR}/cmake/web-page.cmake
    COMMENT "Making the page kalvo.html"
    VERBATIM)
add_custom_target(kalvo_page ALL DEPENDS ${CMAKE_BINARY_DIR}/kalvo.html)
