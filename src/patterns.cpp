#include "patterns.h"

#include "dtmfvoice.h"
#include "midi/limits.h"

namespace velatone
{
namespace
{
    constexpr char kRestLabel = '.';
    constexpr char kTieLabel = '_';
} // namespace

int patterns::parseDigitToKeyIndex (juce::juce_wchar c) noexcept
{
    switch (c)
    {
        case '1': return 0;
        case '2': return 1;
        case '3': return 2;
        case '4': return 4;
        case '5': return 5;
        case '6': return 6;
        case '7': return 8;
        case '8': return 9;
        case '9': return 10;
        case '0': return 13;
        case '*': return 12;
        case '#': return 14;
        case 'A':
        case 'a': return 3;
        case 'B':
        case 'b': return 7;
        case 'C':
        case 'c': return 11;
        case 'D':
        case 'd': return 15;
        default: return -1;
    }
}

char patterns::labelOf (int keyIndex) noexcept
{
    if (keyIndex < 0 || keyIndex >= dtmf::kNumKeys)
        return '\0';
    return dtmf::kLabels[(size_t) keyIndex][0];
}

void ArpSlot::clear()
{
    arpSteps.fill ({});
    arpText.fill ('\0');
    arpStepCount = 0;
}

void ArpSlot::parse (const juce::String& text, const juce::StringArray* velocities)
{
    const auto max = limit();
    auto lastKey = -1;
    auto j = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty() && j < max;)
    {
        const auto c = p.getAndAdvance();
        ArpStep step;

        if (const auto key = patterns::parseDigitToKeyIndex (c); key >= 0)
        {
            step.keyIndex = key;
            step.label = patterns::labelOf (key);
            lastKey = key;
        }
        else if (c == '.' || c == ' ' || (c == '_' && lastKey < 0))
        {
            step.isRest = true;
            step.label = kRestLabel;
        }
        else if (c == '_')
        {
            step.keyIndex = lastKey;
            step.isTie = true;
            step.label = kTieLabel;
        }
        else
        {
            continue; // dashes, brackets, plus signs and the like are not part of a number
        }

        if (velocities != nullptr && velocities->size() > j)
            step.velocity = juce::jlimit (0.0f, 1.0f, (float) (*velocities)[j].trim().getIntValue() / midi::kMaxValue);

        arpSteps[(size_t) j] = step;
        arpText[(size_t) j] = step.label;
        ++j;
    }

    for (auto i = j; i < kMaxSteps; ++i)
        arpSteps[(size_t) i] = {};
    std::fill (arpText.begin() + j, arpText.end(), '\0');
    arpStepCount = j;
}

bool ArpSlot::appendKey (int keyIndex, float velocity)
{
    if (arpStepCount >= limit())
        return false;

    ArpStep step;
    step.keyIndex = keyIndex;
    step.velocity = velocity;
    step.label = patterns::labelOf (keyIndex);

    arpSteps[(size_t) arpStepCount] = step;
    arpText[(size_t) arpStepCount] = step.label;
    ++arpStepCount;
    arpText[(size_t) arpStepCount] = '\0';
    return true;
}

void ArpSlot::trim (int length)
{
    arpSlotLength = juce::jlimit (1, kMaxSteps, length);
    arpStepCount = std::min (arpStepCount, arpSlotLength);
    for (auto i = arpStepCount; i < kMaxSteps; ++i)
        arpSteps[(size_t) i] = {};
    std::fill (arpText.begin() + arpStepCount, arpText.end(), '\0');
}
} // namespace velatone
