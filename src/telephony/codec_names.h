#pragma once

#include "codec.h"

#include <optional>
#include <string_view>

// The codecs by name, as the renderer's command line and its suites' manifests
// write them; the plug-in's codec parameter has its own labels.

namespace velatone::telephony
{
/** "pcmu", "pcma", "g726-32", "gsm", or "none"/"off" for no codec; anything else is nullopt. */
std::optional<Codec> parseCodec (std::string_view name);

/** The name parseCodec reads back ("none" for no codec). */
std::string_view codecName (Codec codec);
} // namespace velatone::telephony
