// A plot page (plot_page.h) drawn as a one-page PostScript job: the
// window's frame stretched into the page rectangle of print_job.h, lines
// in black with the page's line styles, label blocks as text lines.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace zlv {

// Window size assumed when the page holds no frame marker.
inline constexpr int kPageDefaultWidth = 1024;
inline constexpr int kPageDefaultHeight = 768;

// The PostScript job of the page file's bytes PAGE, titled TITLE. Records
// are read until the end of the page or the first damaged record; the
// drawing uses window pixels ("x y m" move, "x y l" line, "x y d" dot).
std::string page_postscript(std::span<const char> page, std::string_view title);

}  // namespace zlv
