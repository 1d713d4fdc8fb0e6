// The generator's modes; each returns the process exit status and reports on stderr.
#pragma once

#include <string>

namespace plovika::artgen {

// Draws every picture into `pictures_dir` (title, logo, captions, scroll font).
int draw_all(const std::string& pictures_dir);
// Checks sizes, palettes and colour ranges of the pictures and the texts.
int check_all(const std::string& pictures_dir, const std::string& text_dir);
// Renders mode 13h composites, the title and the end screen into `out_dir` for looking at.
int preview_all(const std::string& pictures_dir, const std::string& text_dir,
                const std::string& out_dir);
// Turns the scroll font and the scroll text into C++ tables.
int write_scroll_assets(const std::string& font_png, const std::string& text,
                        const std::string& out_cpp);
// Turns the end screen's sources into the 4,000-byte text page.
int write_end_screen(const std::string& text_dir, const std::string& out_bin);
// Checks the set-up form's image and turns it into a C++ table for the intro.
int write_setup_form(const std::string& text_dir, const std::string& out_cpp);

}  // namespace plovika::artgen
