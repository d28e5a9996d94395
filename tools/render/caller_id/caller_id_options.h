#pragma once

#include "render_options.h"

namespace velatone::render
{
struct CommandLineValues;

/** Makes the caller ID message of `options` from its options, and refuses
    (RenderError, exitUsage) what does not go with it: a number to dial, the
    keys' and the sound's options, the caller ID options without
    --caller-id, a message its standard cannot carry, a level that clips. */
void resolveCallerId (RenderOptions& options, const CommandLineValues& values);
} // namespace velatone::render
