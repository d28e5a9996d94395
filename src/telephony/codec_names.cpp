#include "codec_names.h"

#include <array>

namespace velatone::telephony
{
namespace
{
    struct NamedCodec
    {
        std::string_view name;
        Codec codec;
    };

    // The first name of each codec is the one codecName gives.
    constexpr std::array<NamedCodec, 6> kNames { { { "none", Codec::none },
                                                   { "off", Codec::none },
                                                   { "pcmu", Codec::pcmu },
                                                   { "pcma", Codec::pcma },
                                                   { "g726-32", Codec::g726_32 },
                                                   { "gsm", Codec::gsm } } };
} // namespace

std::optional<Codec> parseCodec (std::string_view name)
{
    for (const auto& entry : kNames)
        if (entry.name == name)
            return entry.codec;
    return std::nullopt;
}

std::string_view codecName (Codec codec)
{
    for (const auto& entry : kNames)
        if (entry.codec == codec)
            return entry.name;
    return kNames.front().name;
}
} // namespace velatone::telephony
