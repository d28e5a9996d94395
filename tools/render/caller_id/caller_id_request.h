#pragma once

#include "telephony/caller_id_transmitter.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace velatone::render
{
/** --caller-id and the options that shape it, as the command line gave them,
    and the message they make once the whole command line is read. */
struct CallerIdRequest
{
    std::optional<juce::String> given; // NUMBER[,NAME] as written
    std::optional<telephony::callerid::Standard> standard;
    std::optional<telephony::callerid::Format> format;
    std::optional<juce::String> dateTime;
    // A test signal's FSK off the standard's figures, each as given.
    std::optional<double> markHz, spaceHz, baud, twistDb;
    std::optional<int> checksumError;
    std::optional<telephony::callerid::FskShape> shape; // resolved from them, when any is given

    telephony::callerid::Message message; // resolved by renderOptionsOf

    bool asked() const noexcept { return given.has_value(); }
    bool anyShape() const noexcept { return markHz || spaceHz || baud || twistDb || checksumError; }
    bool anyOption() const noexcept { return standard || format || dateTime || anyShape(); }
};
} // namespace velatone::render
