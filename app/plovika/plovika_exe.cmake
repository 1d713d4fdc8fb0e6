# PLOVIKA.EXE: the program followed by its data tail, packed from the assets. Included by the
# top-level list once every tool is known.
get_property(song_module GLOBAL PROPERTY PLOVIKA_SONG_MODULE)
set(end_screen ${CMAKE_BINARY_DIR}/generated/endscreen.bin)  # made by artgen
set(pictures ${CMAKE_SOURCE_DIR}/assets/pictures)
set(picture_files ${pictures}/title.png ${pictures}/logo.png ${pictures}/caption_a.png
                  ${pictures}/caption_b.png)
set(tail_parts --title ${pictures}/title.png --logo ${pictures}/logo.png
               --caption-a ${pictures}/caption_a.png --caption-b ${pictures}/caption_b.png
               --end-screen ${end_screen} --module ${song_module})
set(tail_depends plovika-pack plovika_song plovika_end_screen ${picture_files} ${song_module}
                 ${end_screen})
set(plovika_exe ${CMAKE_BINARY_DIR}/PLOVIKA.EXE)
add_custom_command(
  OUTPUT ${plovika_exe}
  COMMAND plovika-pack ${tail_parts} --program $<TARGET_FILE:plovika_bin> --out ${plovika_exe}
  COMMAND chmod +x ${plovika_exe}
  DEPENDS plovika_bin ${tail_depends}
  COMMENT "Packing the data tail into PLOVIKA.EXE"
  VERBATIM)
add_custom_target(plovika_exe ALL DEPENDS ${plovika_exe})

# The data tail alone, for the browser build, which carries it inside its download.
set(plovika_tail ${CMAKE_BINARY_DIR}/plovika_tail.bin)
add_custom_command(
  OUTPUT ${plovika_tail}
  COMMAND plovika-pack ${tail_parts} --out ${plovika_tail}
  DEPENDS ${tail_depends}
  COMMENT "Packing the data tail for the browser build"
  VERBATIM)
add_custom_target(plovika_tail DEPENDS ${plovika_tail})

# The web page's poster: the title fully in, as the machine shows it (the launcher's first
# default frame), written by the headless host from a short run.
set(plovika_poster ${CMAKE_BINARY_DIR}/plovika_poster.png)
set(poster_run ${CMAKE_BINARY_DIR}/poster-run)
add_custom_command(
  OUTPUT ${plovika_poster}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${poster_run}
  COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY PLOVIKA_HOST=headless
          PLOVIKA_VIDEO= "PLOVIKA_KEYS=3:space 8:esc" PLOVIKA_SHOTS=200 PLOVIKA_OUT=${poster_run}
          ${plovika_exe} > /dev/null 2> /dev/null
  COMMAND ${CMAKE_COMMAND} -E copy ${poster_run}/frame-000200.png ${plovika_poster}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${poster_run}
  DEPENDS plovika_exe ${plovika_exe}
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  COMMENT "Rendering the title as the web page's poster"
  VERBATIM)
add_custom_target(plovika_poster DEPENDS ${plovika_poster})
