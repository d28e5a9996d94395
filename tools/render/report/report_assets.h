#pragma once

// The page's own files, built into the renderer from tools/report/page (see
// cmake/EmbedText.cmake), so that a page always matches the renderer that
// wrote its data; and the script that draws a page's charts as images.

#include <string_view>

namespace velatone::render::report::assets
{
extern const std::string_view reportPage;        // index.html, with @TITLE@, @SUMMARY@, @CONTRADICTIONS@ and @DATA@ to fill in
extern const std::string_view reportScript;      // report.js: the charts, drawn from the page's data
extern const std::string_view reportStyle;       // report.css
extern const std::string_view chartImagesScript; // tools/report/images.js, run with node -e
} // namespace velatone::render::report::assets
