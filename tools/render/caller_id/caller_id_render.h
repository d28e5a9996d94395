#pragma once

#include "render_app.h"
#include "render_options.h"

#include <ostream>

namespace velatone::render
{
/** Renders the caller ID line of `options` (callerId asked and resolved) to
    its audio file, through the line's impairments, and with --verify decodes
    it back; as renderToFiles, but throwing RenderError for what it reports. */
int renderCallerId (const RenderOptions& options, std::ostream& out, std::ostream& err, const CancelFlag* cancel);
} // namespace velatone::render
