/*
 * Parses JSON text through state::parseJsonText and turns each fault into a RenderError with
 * exitInput, its message opening with the caller's name for the input.
 */
#include "json_input.h"

#include "render_options.h"

namespace velatone::render
{
juce::var parseJsonInput (std::string_view text, const juce::String& what)
{
    using Fault = state::JsonReading::Fault;
    auto reading = state::parseJsonText (text);
    switch (reading.fault)
    {
        case Fault::none: return std::move (reading.value);
        case Fault::tooLarge: throw RenderError (exitInput, what + " is larger than the 2 GiB that JUCE's strings hold");
        case Fault::notUtf8: throw RenderError (exitInput, what + " is not UTF-8 text");
        case Fault::shape: throw RenderError (exitInput, what + " is not JSON that the renderer reads: " + reading.detail);
        case Fault::syntax: break;
    }
    // A syntax fault ends here; the other cases listed have returned or thrown.
    throw RenderError (exitInput, what + " is not JSON: " + reading.detail);
}
} // namespace velatone::render
