#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>

namespace velatone::render
{
/** printf's formatting into a string, for the reports' aligned tables; a line
    longer than 255 characters is cut. The text is read as UTF-8, as the
    signals' labels (ST\u2032) are written; printf pads by bytes, so a column
    of such labels is padded before it comes here. */
juce::String formatted (const char* format, auto... values)
{
    char text[256] = {};
    std::snprintf (text, sizeof (text), format, values...);
    return juce::String::fromUTF8 (text);
}
} // namespace velatone::render
