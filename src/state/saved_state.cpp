#include "state/saved_state.h"

#include "midi/limits.h"
#include "state_reader.h"

namespace velatone::state
{
namespace
{
    const juce::Identifier kStateType { "STATE" };
    const juce::Identifier kParamsType { "PARAMS" };
    const juce::Identifier kArpType { "ARP" };
    const juce::Identifier kMappingsType { "MIDI_MAPPINGS" };
    const juce::Identifier kMapType { "MAP" };
    const juce::Identifier kVersion { "version" };
    const juce::Identifier kEditorScale { "editorScale" };
    const juce::Identifier kActiveSlot { "activeSlot" };
    const juce::Identifier kParam { "param" };
    const juce::Identifier kCc { "cc" };
    const juce::Identifier kChannel { "channel" };
    const juce::Identifier kNote { "note" };
    const juce::Identifier kParamId { "id" }; // of one parameter in the parameter tree
    const juce::Identifier kParamValue { "value" };

    constexpr int kStateVersion = 1;
    constexpr int kZlibCompressionLevel = -1; // the library's default
    constexpr int kZlibWindowBits = 0;        // zlib format, not gzip

    juce::Identifier slotProperty (const char* name, int slot) { return juce::String (name) + juce::String (slot); }

    juce::String velocityList (const ArpSlot& slot)
    {
        juce::StringArray tokens;
        for (int i = 0; i < slot.arpStepCount; ++i)
        {
            const auto& step = slot.arpSteps[(size_t) i];
            const auto value = step.isRest ? 0 : juce::roundToInt (juce::jlimit (0.0f, 1.0f, step.velocity) * midi::kMaxValue);
            tokens.add (juce::String (value));
        }
        return tokens.joinIntoString (",");
    }
} // namespace

SavedState::SavedState (Parts p)
    : parts (std::move (p))
{
}

//==============================================================================
void SavedState::write (juce::MemoryBlock& dest)
{
    juce::ValueTree state (kStateType);
    state.setProperty (kVersion, kStateVersion, nullptr);
    state.setProperty (kEditorScale, parts.editorScale.percent(), nullptr);
    state.appendChild (parameterTree(), nullptr);
    state.appendChild (patternTree(), nullptr);
    state.appendChild (mappingTree(), nullptr);

    dest.reset();
    juce::MemoryOutputStream out (dest, false);
    {
        juce::GZIPCompressorOutputStream zipper (out, kZlibCompressionLevel, kZlibWindowBits);
        state.writeToStream (zipper);
        zipper.flush();
    }
}

juce::ValueTree SavedState::parameterTree()
{
    // The tree's copy of a value follows only changes the host was told about, but
    // the program number, a slot's length, repairs and quiet controller updates are
    // set without telling it, and the audio thread's own changes reach the host
    // only at the message thread's next poll. Save every value as the sound hears
    // it, or a restore would bring back a program before the last one and
    // overwrite its values.
    // Each value goes through its parameter's range as the host's copy would, so
    // that saving again right after a restore gives the same bytes.
    auto& tree = parts.parameters;
    auto params = tree.copyState();
    for (auto child : params)
    {
        const auto id = child.getProperty (kParamId).toString();
        auto* param = tree.getParameter (id);
        const auto* raw = tree.getRawParameterValue (id);
        if (param != nullptr && raw != nullptr)
            child.setProperty (kParamValue, param->convertFrom0to1 (param->convertTo0to1 (raw->load (std::memory_order_relaxed))), nullptr);
    }
    return params;
}

juce::ValueTree SavedState::patternTree() const
{
    juce::ValueTree arp (kArpType);
    arp.setProperty (kActiveSlot, parts.activeSlot.load(), nullptr);

    for (int i = 0; i < patterns::kNumSlots; ++i)
    {
        const auto slot = parts.patterns.slot (i);
        arp.setProperty (slotProperty ("pattern", i), slot.text(), nullptr);
        arp.setProperty (slotProperty ("length", i), slot.arpSlotLength, nullptr);
        arp.setProperty (slotProperty ("velocities", i), velocityList (slot), nullptr);
    }
    return arp;
}

juce::ValueTree SavedState::mappingTree() const
{
    juce::ValueTree mappings (kMappingsType);
    for (const auto& mapping : parts.midiLearn.mappings())
    {
        juce::ValueTree map (kMapType);
        map.setProperty (kParam, mapping.param, nullptr);
        map.setProperty (kCc, mapping.cc, nullptr);
        map.setProperty (kChannel, mapping.channel, nullptr);
        map.setProperty (kNote, mapping.note, nullptr);
        mappings.appendChild (map, nullptr);
    }
    return mappings;
}

//==============================================================================
// The order of a restore, which each step relies on:
//   1. the parameters, told to the host exactly; the program they name becomes
//      current without being applied, and the glides jump to them;
//   2. the repair of values out of range, for any valid tree: a bare or broken
//      parameter tree may hold them, and the repair falls back on the program
//      that step 1 made current, telling the host;
//   3. the pattern slots, then the slot and length parameters from them, so
//      that the first block finds the parameters agreeing with the slots and
//      keeps the restored lengths;
//   4. the mappings;
//   5. the program the parameter names is current even when the block held no
//      parameters, and the programs count as settled, so that no later
//      preparation applies one over the restored values; an LV2 host hears
//      every value.
void SavedState::restore (const void* data, int sizeInBytes)
{
    if (sizeInBytes <= 0)
        return;

    const auto tree = readCompressedTree (data, (size_t) sizeInBytes);
    if (! tree.isValid())
        return;

    juce::ValueTree params, arp, mappings;
    if (tree.hasType (kStateType))
    {
        params = tree.getChildWithName (kParamsType);
        arp = tree.getChildWithName (kArpType);
        mappings = tree.getChildWithName (kMappingsType);
    }
    else if (tree.hasType (kParamsType))
    {
        params = tree;
    }

    // A state without a scale, older than it or of the bare parameter form, opens the editor at 100 %.
    if (tree.hasType (kStateType) || tree.hasType (kParamsType))
        parts.editorScale.restore (tree.getProperty (kEditorScale), [this]
                                   { return parts.parameters.processor.getActiveEditor() != nullptr; });

    if (params.isValid() && params.hasType (kParamsType))
        restoreParameters (params);

    parts.repairParameters (true);

    if (arp.isValid())
        restorePatterns (arp);

    if (mappings.isValid())
        restoreMappings (mappings);

    parts.programs.markRestored();
    parts.host.announceToLv2Host();
}

void SavedState::restoreParameters (const juce::ValueTree& params)
{
    parts.parameters.replaceState (params.createCopy());
    parts.host.tellRestoredValues();
    // The saved values are the user's: the program they name is only
    // remembered, not applied over them.
    parts.programs.keepRestoredValues();
    parts.snapGlidesToParameters();
}

void SavedState::restorePatterns (const juce::ValueTree& arp)
{
    const auto active = juce::jlimit (0, patterns::kNumSlots - 1, intProperty (arp, kActiveSlot, 0));
    parts.activeSlot.store (active);

    for (int i = 0; i < patterns::kNumSlots; ++i)
    {
        parts.patterns.setLength (i, intProperty (arp, slotProperty ("length", i), ArpSlot::kDefaultLength));

        juce::StringArray velocities;
        velocities.addTokens (arp.getProperty (slotProperty ("velocities", i), {}).toString(), ",", {});
        parts.patterns.setNumber (i, arp.getProperty (slotProperty ("pattern", i), {}).toString(), &velocities);
        // A new pattern in the slot that plays starts the sequencer over.
        if (i == active)
            parts.patterns.requestRestart();
    }

    parts.host.set (params::arpPatternSlot, (float) active);
    parts.host.set (params::arpPatternLength, (float) parts.patterns.slot (active).arpSlotLength);
}

void SavedState::restoreMappings (const juce::ValueTree& mappings)
{
    std::vector<midi::Mapping> restored;
    for (const auto& child : mappings)
        if (child.hasType (kMapType))
            restored.push_back ({ child.getProperty (kParam, {}).toString(), intProperty (child, kCc, -1),
                                  intProperty (child, kChannel, 0), (bool) child.getProperty (kNote, false) });
    parts.midiLearn.replaceAll (restored);
}
} // namespace velatone::state
