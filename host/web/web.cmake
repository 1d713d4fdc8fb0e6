# The browser build (emcmake): the intro as plovika.js and plovika.wasm beside its page, with
# the data tail inside the download, and the module player as plovika-play.js and .wasm beside
# its page. The font tables and the tail come from a native build
# (PLOVIKA_NATIVE_BUILD), whose tools cannot run here. No SDL, no libpng, no tests.
set(PLOVIKA_NATIVE_BUILD "" CACHE PATH "Native build folder holding the font tables and the tail")
set(PLOVIKA_WEB_OUT ${CMAKE_BINARY_DIR} CACHE PATH "Folder the page is written to")
set(native_font ${PLOVIKA_NATIVE_BUILD}/platform/font_glyphs.cpp)
set(native_art ${PLOVIKA_NATIVE_BUILD}/generated/scroll_assets.cpp
               ${PLOVIKA_NATIVE_BUILD}/generated/setup_form_image.cpp)
set(native_tail ${PLOVIKA_NATIVE_BUILD}/plovika_tail.bin)
set(native_poster ${PLOVIKA_NATIVE_BUILD}/plovika_poster.png)  # the intro page's title picture
foreach(file ${native_font} ${native_art} ${native_tail} ${native_poster})
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "${file} is missing: build the targets plovika_platform, "
                        "plovika_scroll_assets, plovika_setup_form, plovika_tail and "
                        "plovika_poster natively and set PLOVIKA_NATIVE_BUILD to that build folder")
  endif()
endforeach()

# The machine stops through exceptions (the program's exit, a closed page), so they are caught.
add_compile_options(-fexceptions)

# What both programs in the page run on: the machine, the sound system, the web host, and of
# the hosts' shared parts those that need neither SDL nor a terminal.
set(web_sources ${native_font})
foreach(dir platform sound sound/sb sound/gus sound/system host/web)
  file(GLOB dir_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  list(APPEND web_sources ${dir_sources})
endforeach()
foreach(file host.cpp key_board.cpp key_feeder.cpp key_script.cpp line_mixer.cpp
             program_run.cpp progress_line.cpp rate_converter.cpp settings.cpp
             standard_streams.cpp stop_signals.cpp)
  list(APPEND web_sources ${CMAKE_SOURCE_DIR}/host/${file})
endforeach()
list(FILTER web_sources EXCLUDE REGEX "/(platform|sound)/.*main[^/]*\\.cpp$")
file(GLOB intro_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/intro/*.cpp)
list(FILTER intro_sources EXCLUDE REGEX "main[^/]*\\.cpp$")
# The module player's rendering path, with the WAV files it writes into the page's memory.
file(GLOB player_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/app/plovika-play/*.cpp)
list(FILTER player_sources EXCLUDE REGEX "/main\\.cpp$")
foreach(file wav_writer.cpp output_file.cpp audio_stream.cpp)
  list(APPEND player_sources ${CMAKE_SOURCE_DIR}/host/${file})
endforeach()

set(web_dir ${CMAKE_SOURCE_DIR}/host/web)
# A program of the page, written as NAME.js and NAME.wasm beside it.
function(plovika_web_program target name)
  add_executable(${target} ${ARGN})
  target_compile_definitions(${target} PRIVATE PLOVIKA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  target_link_options(${target} PRIVATE
    -fexceptions
    # The machine yields to the browser where it would sleep: its stack unwinds and comes back.
    -sASYNCIFY -sASYNCIFY_STACK_SIZE=131072
    -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432
    -sEXIT_RUNTIME=0 -sINVOKE_RUN=1
    --js-library ${web_dir}/browser.js)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${name} SUFFIX .js
                        RUNTIME_OUTPUT_DIRECTORY ${PLOVIKA_WEB_OUT}
                        LINK_DEPENDS ${web_dir}/browser.js)
endfunction()

# Compiled once for both programs.
add_library(plovika_web_common OBJECT ${web_sources})
set(common $<TARGET_OBJECTS:plovika_web_common>)
plovika_web_program(plovika_web plovika ${common} ${native_art} ${intro_sources}
                    ${CMAKE_SOURCE_DIR}/app/plovika/web/main.cpp)
target_link_options(plovika_web PRIVATE --embed-file ${native_tail}@/PLOVIKA.EXE)
set_property(TARGET plovika_web APPEND PROPERTY LINK_DEPENDS ${native_tail})
plovika_web_program(plovika_play_web plovika-play ${common} ${player_sources}
                    ${CMAKE_SOURCE_DIR}/app/plovika-play/web/main.cpp)

foreach(file index.html page.js play.html play.js sound.js audio_worklet.js)
  configure_file(${web_dir}/page/${file} ${PLOVIKA_WEB_OUT}/${file} COPYONLY)
endforeach()
add_custom_command(OUTPUT ${PLOVIKA_WEB_OUT}/title.png
                   COMMAND ${CMAKE_COMMAND} -E copy ${native_poster} ${PLOVIKA_WEB_OUT}/title.png
                   DEPENDS ${native_poster})
add_custom_target(plovika_web_poster ALL DEPENDS ${PLOVIKA_WEB_OUT}/title.png)
