#pragma once

// Each chart of a report as a file of its own, for documents: the page drawn
// in Chromium, headless and offline, by a script that the renderer carries
// and runs with Node, through playwright-core from the report's npm packages.

#include "render_app.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <ostream>
#include <string_view>

namespace velatone::render::report
{
enum class ImageFormat
{
    svg,
    png,
};

/** "svg" or "png", in any case; nothing for another name. */
std::optional<ImageFormat> imageFormatNamed (std::string_view name);

/** The environment variable that names the browser instead of /usr/bin/chromium. */
inline constexpr const char* kBrowserVariable = "VELATONE_CHROMIUM";

/** Where drawing the images needs to look: Node, the browser and playwright-core. */
struct ImageTools
{
    juce::File node, browser, playwright;
};

/** Node on the search path, the browser ($VELATONE_CHROMIUM, else
    /usr/bin/chromium) and playwright-core beside the chart library. Throws
    RenderError (exitOutput) naming what is missing and where it looked. */
ImageTools findImageTools();

/** Draws every chart of the page in `folder` (written by --report) into
    folder/images/, one file per chart named after it, and says each on `out`;
    files of the format that no chart of this page has are removed. Throws
    RenderError (exitOutput) when the page cannot be drawn or a file written. */
void writeChartImages (const juce::File& folder, ImageFormat format, const ImageTools& tools, const CancelFlag* cancel, std::ostream& out);
} // namespace velatone::render::report
