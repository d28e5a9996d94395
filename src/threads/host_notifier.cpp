#include "threads/host_notifier.h"

#include "parameters.h"

#include <array>

namespace velatone
{
namespace
{
    // A host hears of a value only when it changes. Some hosts prepare a plug-in
    // before they restore its state and deliver what they were told to the
    // first block after the restore: an unchanged program value told at the
    // first preparation would then overwrite the restored one.
    void setValueIfChanged (juce::RangedAudioParameter& param, float normalised)
    {
        normalised = juce::jlimit (0.0f, 1.0f, normalised);
        if (! juce::exactlyEqual (param.getValue(), normalised))
            param.setValueNotifyingHost (normalised);
    }
} // namespace

void HostNotifier::queueChange (int index, float value) noexcept
{
    if (index < 0 || index >= params::count)
        return;

    handOvers.parameterChanges.push ({ index, juce::jlimit (0.0f, 1.0f, value) });
    // No trigger from here: the message thread's poll drains the queue.
}

void HostNotifier::deliver()
{
    applyQueuedChanges();
    if (handOvers.hostSync.take())
        tellBlockValues();
}

void HostNotifier::applyQueuedChanges()
{
    const auto& list = tree.processor.getParameters();
    handOvers.parameterChanges.drain ([&list] (const HandOvers::ParameterChange& change)
                                      {
                                          if (auto* param = list[change.index])
                                              param->setValueNotifyingHost (change.value); });
}

void HostNotifier::tellBlockValues()
{
    // Hosts keep their own copy of every parameter's value; told nothing, a VST3
    // or LV2 host would go on showing (and saving in its automation) the values
    // from before.
    static constexpr std::array ids { params::programSelect, params::outputGain, params::phoneFilterOn,
                                      params::phoneFilterMix, params::noiseAmount, params::saturationAmount,
                                      params::bitDepthSteps, params::stereoWidthPct, params::arpPatternLength };

    for (const auto* id : ids)
        if (auto* param = tree.getParameter (id))
            if (const auto* raw = tree.getRawParameterValue (id))
                setValueIfChanged (*param, param->convertTo0to1 (raw->load (std::memory_order_relaxed)));
}

void HostNotifier::tellRestoredValues()
{
    // The tree skips a value whose plain meaning did not change, so a switch
    // that a host had set to 0.44 would go on reporting 0.44 after restoring 0.
    for (auto* param : tree.processor.getParameters())
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
        {
            if (const auto* raw = tree.getRawParameterValue (ranged->paramID))
            {
                const auto restored = ranged->convertTo0to1 (raw->load());
                if (! juce::exactlyEqual (ranged->getValue(), restored))
                    ranged->setValueNotifyingHost (restored);
            }
        }
    }
}

void HostNotifier::set (const char* id, float plain)
{
    if (auto* param = tree.getParameter (id))
        param->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, param->convertTo0to1 (plain)));
}

void HostNotifier::announceToLv2Host()
{
    // An LV2 host learns a parameter's value only from the messages the wrapper
    // sends, and the wrapper sends one only for a value that changed. A value
    // that a restore or a fresh instance left where it was would stay unknown
    // to the host, which goes on showing what it had before, and automation
    // written from there starts from the wrong value. Telling the listeners
    // every value, unchanged as it is, has the wrapper send them all with the
    // next block. Other formats ask the plug-in, and a host that heard of
    // changes nobody made would mark the session as edited.
    if (tree.processor.wrapperType != juce::AudioProcessor::wrapperType_LV2)
        return;
    for (auto* param : tree.processor.getParameters())
        param->sendValueChangedMessageToListeners (param->getValue());
}
} // namespace velatone
