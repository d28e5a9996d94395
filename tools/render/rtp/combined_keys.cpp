#include "combined_keys.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace velatone::render::rtp
{
CombinedKeys combineKeys (std::span<const TimedKey> events, std::span<const TimedKey> inband)
{
    struct Press
    {
        TimedKey key;
        const char* onlyIn = nullptr; // the one path that heard it, or none for both
        size_t order = 0;             // events first, so that a tie keeps the event's place
    };
    std::vector<Press> presses;
    std::vector<bool> paired (inband.size(), false);
    for (const auto& e : events)
    {
        const char* onlyIn = "as an event";
        for (size_t i = 0; i < inband.size(); ++i)
            if (! paired[i] && inband[i].label == e.label && std::abs (inband[i].startMs - e.startMs) <= kSamePressMs)
            {
                paired[i] = true;
                onlyIn = nullptr;
                break;
            }
        presses.push_back ({ e, onlyIn, presses.size() });
    }
    for (size_t i = 0; i < inband.size(); ++i)
        if (! paired[i])
            presses.push_back ({ inband[i], "in the audio", presses.size() });

    std::sort (presses.begin(), presses.end(), [] (const Press& a, const Press& b)
               { return std::tie (a.key.startMs, a.order) < std::tie (b.key.startMs, b.order); });

    CombinedKeys combined;
    for (const auto& p : presses)
    {
        combined.labels += p.key.label;
        if (p.onlyIn != nullptr)
            combined.disagreements.add (juce::String::charToString ((juce::juce_wchar) (unsigned char) p.key.label) + " at "
                                        + juce::String (p.key.startMs, 1) + " ms: heard only " + p.onlyIn);
    }
    return combined;
}

std::vector<TimedKey> eventKeys (const CapturedStream& stream)
{
    std::vector<TimedKey> keys;
    for (const auto& e : stream.events)
        if (e.label != '\0')
            keys.push_back ({ e.label, stream.startMs (e) });
    return keys;
}

std::vector<TimedKey> toneKeys (const DetectionResult& tones)
{
    std::vector<TimedKey> keys;
    for (const auto& d : tones.digits)
        keys.push_back ({ d.label, d.startMs });
    return keys;
}
} // namespace velatone::render::rtp
