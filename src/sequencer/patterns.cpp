#include "patterns.h"

#include "dtmfvoice.h"
#include "midi/limits.h"

namespace velatone
{
int patterns::parseDigitToKeyIndex (juce::juce_wchar c) noexcept
{
    const auto upper = juce::CharacterFunctions::toUpperCase (c);
    for (int key = 0; key < dtmf::kNumKeys; ++key)
        if ((juce::juce_wchar) dtmf::kLabels[(size_t) key][0] == upper)
            return key;
    return -1;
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

bool patterns::StepReader::read (ArpStep& step) noexcept
{
    while (! next.isEmpty())
    {
        const auto c = next.getAndAdvance();
        step = {};

        if (const auto key = parseDigitToKeyIndex (c); key >= 0)
        {
            step.keyIndex = key;
            step.label = labelOf (key);
            lastKey = key;
            return true;
        }
        if (c == kRest || c == kSpaceRest || (c == kTie && lastKey < 0))
        {
            step.isRest = true;
            step.label = kRest;
            return true;
        }
        if (c == kTie)
        {
            step.keyIndex = lastKey;
            step.isTie = true;
            step.label = kTie;
            return true;
        }
    }
    return false;
}

void ArpSlot::parse (const juce::String& text, const juce::StringArray* velocities)
{
    const auto max = limit();
    patterns::StepReader reader (text);
    auto j = 0;

    for (ArpStep step; j < max && reader.read (step); ++j)
    {
        if (velocities != nullptr && velocities->size() > j)
            step.velocity = juce::jlimit (0.0f, 1.0f, (float) (*velocities)[j].trim().getIntValue() / midi::kMaxValue);

        arpSteps[(size_t) j] = step;
        arpText[(size_t) j] = step.label;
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
