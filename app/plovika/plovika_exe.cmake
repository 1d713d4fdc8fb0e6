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
