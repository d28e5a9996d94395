#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>

namespace velatone::render
{
/** printf's formatting into a string, for the reports' aligned tables; a line
    longer than 255 characters is cut. */
juce::String formatted (const char* format, auto... values)
{
    char text[256] = {};
    std::snprintf (text, sizeof (text), format, values...);
    return text;
}
} // namespace velatone::render
