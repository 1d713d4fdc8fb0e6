# The browser build (emcmake): the intro as plovika.js and plovika.wasm beside the page, with
# the data tail inside the download. The font tables and the tail come from a native build
# (PLOVIKA_NATIVE_BUILD), whose tools cannot run here. No SDL, no libpng, no tests.
set(PLOVIKA_NATIVE_BUILD "" CACHE PATH "Native build folder holding the font tables and the tail")
set(PLOVIKA_WEB_OUT ${CMAKE_BINARY_DIR} CACHE PATH "Folder the page is written to")
set(native_font ${PLOVIKA_NATIVE_BUILD}/platform/font_glyphs.cpp)
set(native_art ${PLOVIKA_NATIVE_BUILD}/generated/scroll_assets.cpp
               ${PLOVIKA_NATIVE_BUILD}/generated/setup_form_image.cpp)
set(native_tail ${PLOVIKA_NATIVE_BUILD}/plovika_tail.bin)
foreach(file ${native_font} ${native_art} ${native_tail})
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "${file} is missing: build the targets plovika_platform, "
                        "plovika_scroll_assets, plovika_setup_form and plovika_tail "
                        "natively and set PLOVIKA_NATIVE_BUILD to that build folder")
  endif()
endforeach()

# The machine stops through exceptions (the program's exit, a closed page), so they are caught.
add_compile_options(-fexceptions)

set(web_sources ${native_font} ${native_art} ${CMAKE_SOURCE_DIR}/app/web/main.cpp)
foreach(dir platform sound sound/sb sound/gus sound/system intro host/web)
  file(GLOB dir_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  list(APPEND web_sources ${dir_sources})
endforeach()
# Of the hosts' shared parts, those that need neither SDL nor files nor a terminal.
foreach(file host.cpp key_board.cpp key_feeder.cpp key_script.cpp line_mixer.cpp
             program_run.cpp progress_line.cpp rate_converter.cpp settings.cpp stop_signals.cpp)
  list(APPEND web_sources ${CMAKE_SOURCE_DIR}/host/${file})
endforeach()
list(FILTER web_sources EXCLUDE REGEX "/(platform|sound|intro)/.*main[^/]*\\.cpp$")

add_executable(plovika_web ${web_sources})
target_compile_definitions(plovika_web PRIVATE PLOVIKA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
set(web_dir ${CMAKE_SOURCE_DIR}/host/web)
target_link_options(plovika_web PRIVATE
  -fexceptions
  # The machine yields to the browser where it would sleep: its stack unwinds and comes back.
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=131072
  -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432
  -sEXIT_RUNTIME=0 -sINVOKE_RUN=1
  --js-library ${web_dir}/browser.js
  --embed-file ${native_tail}@/PLOVIKA.EXE)
set_target_properties(plovika_web PROPERTIES OUTPUT_NAME plovika SUFFIX .js
                      RUNTIME_OUTPUT_DIRECTORY ${PLOVIKA_WEB_OUT}
                      LINK_DEPENDS "${web_dir}/browser.js;${native_tail}")

foreach(file index.html page.js audio_worklet.js)
  configure_file(${web_dir}/page/${file} ${PLOVIKA_WEB_OUT}/${file} COPYONLY)
endforeach()
