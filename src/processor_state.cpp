#include "processor.h"

#include "midi/limits.h"
#include "state_reader.h"

namespace velatone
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

//==============================================================================
juce::ValueTree Processor::createArpState() const
{
    juce::ValueTree arp (kArpType);
    arp.setProperty (kActiveSlot, handOvers.activeSlot.load(), nullptr);

    for (int i = 0; i < patterns::kNumSlots; ++i)
    {
        const auto slot = getArpSlot (i);
        arp.setProperty (slotProperty ("pattern", i), slot.text(), nullptr);
        arp.setProperty (slotProperty ("length", i), slot.arpSlotLength, nullptr);
        arp.setProperty (slotProperty ("velocities", i), velocityList (slot), nullptr);
    }
    return arp;
}

juce::ValueTree Processor::createMappingState() const
{
    juce::ValueTree mappings (kMappingsType);
    for (const auto& mapping : getMidiMappings())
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

juce::ValueTree Processor::createParameterState()
{
    // The tree's copy of a value follows only changes the host was told about, but
    // the program number, a slot's length, repairs and quiet controller updates are
    // set without telling it, and the audio thread's own changes reach the host
    // only at the message thread's next poll. Save every value as the sound hears
    // it, or a restore would bring back a program before the last one and
    // overwrite its values.
    // Each value goes through its parameter's range as the host's copy would, so
    // that saving again right after a restore gives the same bytes.
    auto params = parameters.copyState();
    for (auto child : params)
    {
        const auto id = child.getProperty (kParamId).toString();
        auto* param = parameters.getParameter (id);
        const auto* raw = parameters.getRawParameterValue (id);
        if (param != nullptr && raw != nullptr)
            child.setProperty (kParamValue, param->convertFrom0to1 (param->convertTo0to1 (raw->load (std::memory_order_relaxed))), nullptr);
    }
    return params;
}

void Processor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::ValueTree state (kStateType);
    state.setProperty (kVersion, kStateVersion, nullptr);
    state.setProperty (kEditorScale, editorScale.percent(), nullptr);
    state.appendChild (createParameterState(), nullptr);
    state.appendChild (createArpState(), nullptr);
    state.appendChild (createMappingState(), nullptr);

    destData.reset();
    juce::MemoryOutputStream out (destData, false);
    {
        juce::GZIPCompressorOutputStream zipper (out, kZlibCompressionLevel, kZlibWindowBits);
        state.writeToStream (zipper);
        zipper.flush();
    }
}

//==============================================================================
void Processor::restoreArpState (const juce::ValueTree& arp)
{
    const auto active = juce::jlimit (0, patterns::kNumSlots - 1, state::intProperty (arp, kActiveSlot, 0));
    handOvers.activeSlot.store (active);

    for (int i = 0; i < patterns::kNumSlots; ++i)
    {
        setArpSlotLengthInternal (i, state::intProperty (arp, slotProperty ("length", i), ArpSlot::kDefaultLength));

        juce::StringArray velocities;
        velocities.addTokens (arp.getProperty (slotProperty ("velocities", i), {}).toString(), ",", {});
        setArpPhoneNumberInternal (arp.getProperty (slotProperty ("pattern", i), {}).toString(), i, &velocities);
    }

    auto setNotifying = [this] (const char* id, float plain)
    {
        if (auto* param = parameters.getParameter (id))
            param->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, param->convertTo0to1 (plain)));
    };
    setNotifying (params::arpPatternSlot, (float) active);
    setNotifying (params::arpPatternLength, (float) getArpSlot (active).arpSlotLength);
}

void Processor::restoreMappingState (const juce::ValueTree& mappings)
{
    std::vector<MidiMapping> restored;
    for (const auto& child : mappings)
        if (child.hasType (kMapType))
            restored.push_back ({ child.getProperty (kParam, {}).toString(), state::intProperty (child, kCc, -1),
                                  state::intProperty (child, kChannel, 0), (bool) child.getProperty (kNote, false) });
    midiLearn.replaceAll (restored);
}

void Processor::tellHostTheRestoredValues()
{
    // The tree skips a value whose plain meaning did not change, so a switch
    // that a host had set to 0.44 would go on reporting 0.44 after restoring 0.
    for (auto* param : getParameters())
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
        {
            if (const auto* raw = parameters.getRawParameterValue (ranged->paramID))
            {
                const auto restored = ranged->convertTo0to1 (raw->load());
                if (! juce::exactlyEqual (ranged->getValue(), restored))
                    ranged->setValueNotifyingHost (restored);
            }
        }
    }
}

void Processor::announceValuesToLv2Host()
{
    // An LV2 host learns a parameter's value only from the messages the wrapper
    // sends, and the wrapper sends one only for a value that changed. A value
    // that a restore or a fresh instance left where it was would stay unknown
    // to the host, which goes on showing what it had before, and automation
    // written from there starts from the wrong value. Telling the listeners
    // every value, unchanged as it is, has the wrapper send them all with the
    // next block. Other formats ask the plug-in, and a host that heard of
    // changes nobody made would mark the session as edited.
    if (wrapperType != wrapperType_LV2)
        return;
    for (auto* param : getParameters())
        param->sendValueChangedMessageToListeners (param->getValue());
}

void Processor::snapSmoothersToParameters()
{
    for (size_t i = 0; i < dsp::LineChain::kNumGlides; ++i)
        requestSmootherSnap (i, glidedParameters[i].plain());
}

void Processor::setStateInformation (const void* data, int sizeInBytes)
{
    if (sizeInBytes <= 0)
        return;

    const auto tree = state::readCompressedTree (data, (size_t) sizeInBytes);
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
        editorScale.restore (tree.getProperty (kEditorScale), [this]
                             { return getActiveEditor() != nullptr; });

    if (params.isValid() && params.hasType (kParamsType))
    {
        parameters.replaceState (params.createCopy());
        tellHostTheRestoredValues();
        // The saved values are the user's: the program they name is only
        // remembered, not applied over them.
        handOvers.currentProgram.store (views.program.get());
        handOvers.applyProgramInFirstBlock.store (false);
        snapSmoothersToParameters();
    }

    sanitizeParameters (true);

    if (arp.isValid())
        restoreArpState (arp);

    if (mappings.isValid())
        restoreMappingState (mappings);

    handOvers.currentProgram.store (views.program.get());
    handOvers.programsInitialised.store (true);
    announceValuesToLv2Host();
}

} // namespace velatone
