#include "processor.h"

#include "sequencer/rates.h"

#include <cmath>
#include <limits>

namespace velatone
{
namespace
{
    constexpr int kVersionHint = 1;

    using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;
    using ParameterList = std::vector<std::unique_ptr<juce::RangedAudioParameter>>;

    void addFloat (ParameterList& list, const char* id, const char* name, float min, float max, float interval, float def)
    {
        list.push_back (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, kVersionHint }, name,
                                                                     juce::NormalisableRange<float> (min, max, interval, 1.0f), def));
    }

    void addInt (ParameterList& list, const char* id, const char* name, int min, int max, int def)
    {
        list.push_back (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { id, kVersionHint }, name, min, max, def));
    }

    void addBool (ParameterList& list, const char* id, const char* name, bool def)
    {
        list.push_back (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, kVersionHint }, name, def));
    }

    void addChoice (ParameterList& list, const char* id, const char* name, const juce::StringArray& choices, int def)
    {
        list.push_back (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, kVersionHint }, name, choices, def));
    }
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout Processor::createParams()
{
    namespace id = params;
    namespace def = params::defaults;

    ParameterList list;
    addFloat (list, id::outputGain, "Output Gain", 0.0f, 2.0f, 0.01f, def::outputGain);
    addChoice (list, id::toneMode, "Tone Mode", { "Hold", "OneShot", "Spec" }, def::toneMode);
    addFloat (list, id::toneDurationMs, "Tone Duration (ms)", 40.0f, 1000.0f, 1.0f, def::toneDurationMs);
    addFloat (list, id::attackMs, "Attack (ms)", 0.5f, 100.0f, 0.1f, def::attackMs);
    addFloat (list, id::releaseMs, "Release (ms)", 1.0f, 1000.0f, 1.0f, def::releaseMs);
    addInt (list, id::baseMidiNote, "Base MIDI Note", 36, 84, def::baseMidiNote);
    addBool (list, id::phoneFilterOn, "Phone Filter", def::phoneFilterOn);
    addFloat (list, id::phoneFilterMix, "Phone Filter Mix", 0.0f, 1.0f, 0.01f, def::phoneFilterMix);
    addFloat (list, id::noiseAmount, "Noise Amount", 0.0f, 0.1f, 0.0005f, def::noiseAmount);
    addFloat (list, id::saturationAmount, "Saturation Amount", 0.0f, 1.0f, 0.001f, def::saturationAmount);
    addInt (list, id::bitDepthSteps, "Bit Depth", 8, 16, def::bitDepthSteps);
    addFloat (list, id::stereoWidthPct, "Stereo Width", 0.0f, 200.0f, 0.5f, def::stereoWidthPct);
    addBool (list, id::arpEnabled, "Arp Enabled", def::arpEnabled);
    addFloat (list, id::arpTempoBpm, "Arp Tempo BPM", 60.0f, 240.0f, 0.01f, def::arpTempoBpm);
    juce::StringArray rateNames;
    for (const auto& rate : sequencer::kRates)
        rateNames.add (rate.name);
    addChoice (list, id::arpRateDivision, "Arp Rate Division", rateNames, def::arpRateDivision);
    addInt (list, id::arpPatternSlot, "Arp Pattern Slot", 0, 7, def::arpPatternSlot);
    addInt (list, id::arpPatternLength, "Arp Pattern Length", 1, 16, def::arpPatternLength);
    addChoice (list, id::arpPlayMode, "Arp Play Mode", { "Forward", "Reverse", "PingPong", "Random" }, def::arpPlayMode);
    addBool (list, id::arpSyncToHost, "Arp Sync To Host", def::arpSyncToHost);
    addBool (list, id::arpSyncReset, "Arp Sync Reset", def::arpSyncReset);
    addChoice (list, id::arpRetrigMode, "Arp Retrigger Mode", { "None", "KeyDown" }, def::arpRetrigMode);
    addBool (list, id::arpLatch, "Arp Latch", def::arpLatch);
    addBool (list, id::arpRecord, "Arp Record", def::arpRecord);
    addFloat (list, id::arpGatePct, "Arp Gate %", 1.0f, 100.0f, 0.1f, def::arpGatePct);
    addInt (list, id::arpMidiChannel, "Arp MIDI Channel", 1, 16, def::arpMidiChannel);
    addChoice (list, id::programSelect, "Program", { "0", "1", "2", "3" }, def::programSelect);
    addFloat (list, id::swingPct, "Swing %", 0.0f, 100.0f, 0.1f, def::swingPct);
    addFloat (list, id::intonationCents, "Intonation Cents", 0.0f, 25.0f, 0.1f, def::intonationCents);
    addBool (list, id::dialToneOn, "Dial Tone", def::dialToneOn);
    addFloat (list, id::phoneFilterHPFreq, "Phone Filter HP Freq", 20.0f, 1000.0f, 1.0f, def::phoneFilterHPFreq);
    addFloat (list, id::phoneFilterLPFreq, "Phone Filter LP Freq", 1000.0f, 8000.0f, 1.0f, def::phoneFilterLPFreq);
    addFloat (list, id::phoneFilterBPFreq, "Phone Filter BP Freq", 500.0f, 4000.0f, 1.0f, def::phoneFilterBPFreq);

    return { list.begin(), list.end() };
}

// Once, at construction: the tree keeps each parameter's value at one address for
// its whole life, and a state restore changes the values there, never the
// addresses, so the audio thread reads these pointers without a lock.
void Processor::updateCachedParams()
{
    auto raw = [this] (const char* id)
    { return parameters.getRawParameterValue (id); };

    auto& c = cachedParams;
    c.outputGain = raw (params::outputGain);
    c.toneMode = raw (params::toneMode);
    c.toneDurationMs = raw (params::toneDurationMs);
    c.attackMs = raw (params::attackMs);
    c.releaseMs = raw (params::releaseMs);
    c.baseMidiNote = raw (params::baseMidiNote);
    c.phoneFilterOn = raw (params::phoneFilterOn);
    c.phoneFilterMix = raw (params::phoneFilterMix);
    c.noiseAmount = raw (params::noiseAmount);
    c.saturationAmount = raw (params::saturationAmount);
    c.bitDepthSteps = raw (params::bitDepthSteps);
    c.stereoWidthPct = raw (params::stereoWidthPct);
    c.arpEnabled = raw (params::arpEnabled);
    c.arpTempoBpm = raw (params::arpTempoBpm);
    c.arpRateDivision = raw (params::arpRateDivision);
    c.arpPatternSlot = raw (params::arpPatternSlot);
    c.arpPatternLength = raw (params::arpPatternLength);
    c.arpPlayMode = raw (params::arpPlayMode);
    c.arpSyncToHost = raw (params::arpSyncToHost);
    c.arpSyncReset = raw (params::arpSyncReset);
    c.arpRetrigMode = raw (params::arpRetrigMode);
    c.arpLatch = raw (params::arpLatch);
    c.arpRecord = raw (params::arpRecord);
    c.arpGatePct = raw (params::arpGatePct);
    c.arpMidiChannel = raw (params::arpMidiChannel);
    c.programSelect = raw (params::programSelect);
    c.swingPct = raw (params::swingPct);
    c.intonationCents = raw (params::intonationCents);
    c.dialToneOn = raw (params::dialToneOn);
    c.phoneFilterHPFreq = raw (params::phoneFilterHPFreq);
    c.phoneFilterLPFreq = raw (params::phoneFilterLPFreq);
    c.phoneFilterBPFreq = raw (params::phoneFilterBPFreq);
}

//==============================================================================
void Processor::sanitizeParameters (bool notifyHost)
{
    const auto& fallback = currentProgramRow();

    struct Repair
    {
        const char* id;
        std::atomic<float>* cached;
        float minimum, maximum, fallback;
        int smoothed; // a SmoothedSlot, or -1
    };

    const std::array<Repair, 6> repairs { {
        { params::outputGain, cachedParams.outputGain, 0.05f, 2.0f, fallback.outputGain, smoothedOutputGain },
        { params::phoneFilterMix, cachedParams.phoneFilterMix, 0.0f, 1.0f, fallback.phoneFilterMix, smoothedPhoneFilterMix },
        { params::noiseAmount, cachedParams.noiseAmount, 0.0f, 0.1f, fallback.noiseAmount, smoothedNoise },
        { params::saturationAmount, cachedParams.saturationAmount, 0.0f, 1.0f, fallback.saturationAmount, smoothedSaturation },
        { params::bitDepthSteps, cachedParams.bitDepthSteps, 8.0f, 16.0f, (float) fallback.bitDepthSteps, -1 },
        { params::stereoWidthPct, cachedParams.stereoWidthPct, 0.0f, 200.0f, fallback.stereoWidthPct, smoothedStereoWidth },
    } };

    for (const auto& r : repairs)
    {
        const auto value = r.cached != nullptr ? r.cached->load (std::memory_order_relaxed) : r.fallback;
        if (std::isfinite (value) && value >= r.minimum && value <= r.maximum)
            continue;

        const auto repaired = r.fallback < r.minimum ? r.minimum : std::min (r.fallback, r.maximum);

        auto* param = parameters.getParameter (r.id);
        if (param == nullptr)
            continue;

        const auto normalised = juce::jlimit (0.0f, 1.0f, param->convertTo0to1 (repaired));
        if (notifyHost)
            param->setValueNotifyingHost (normalised);
        else
            param->setValue (normalised);

        if (r.smoothed >= 0)
            requestSmootherSnap ((SmoothedSlot) r.smoothed, repaired);

        if (r.cached != nullptr)
            r.cached->store (repaired, std::memory_order_relaxed);
    }
}

//==============================================================================
void Processor::requestSmootherSnap (SmoothedSlot slot, float value) noexcept
{
    smootherSnaps[(size_t) slot].store (value, std::memory_order_release);
}

void Processor::applySmootherSnaps() noexcept
{
    for (int i = 0; i < numSnappableSmoothers; ++i)
    {
        const auto value = smootherSnaps[(size_t) i].exchange (std::numeric_limits<float>::quiet_NaN(), std::memory_order_acq_rel);
        if (! std::isnan (value))
            smootherFor ((SmoothedSlot) i).setCurrentAndTargetValue (value);
    }
}

Processor::Smoothed& Processor::smootherFor (SmoothedSlot slot) noexcept
{
    auto& glides = lineChain.glides();
    switch (slot)
    {
        case smoothedPhoneFilterMix: return glides.phoneFilterMix;
        case smoothedNoise: return glides.noiseAmount;
        case smoothedSaturation: return glides.saturationAmount;
        case smoothedStereoWidth: return glides.stereoWidthPct;
        case smoothedOutputGain:
        case numSnappableSmoothers:
        default: return glides.outputGain;
    }
}

//==============================================================================
void Processor::enqueueParamUpdate (const juce::String& paramId, float value, bool notifyHost)
{
    const auto scope = paramUpdateFifo.write (1);
    if (scope.blockSize1 < 1)
        return;

    auto& slot = paramUpdates[(size_t) scope.startIndex1];
    slot.paramId = paramId;
    slot.value = juce::jlimit (0.0f, 1.0f, value);
    slot.notifyHost = notifyHost;
    // No trigger from here: the message thread's poll drains the queue.
}

void Processor::applyQueuedParamUpdates()
{
    const auto ready = paramUpdateFifo.getNumReady();
    const auto scope = paramUpdateFifo.read (ready);

    auto apply = [this] (const ParamUpdate& update)
    {
        auto* param = parameters.getParameter (update.paramId);
        if (param == nullptr)
            return;

        if (update.notifyHost)
        {
            param->setValueNotifyingHost (update.value);
            return;
        }

        // A plain setValue reaches neither the tree's listeners nor the value the
        // audio thread reads, so a quiet update would go unheard: store the plain
        // value into that atomic as the repairs do. Every listener notification
        // would also reach the host, so the editor's controls catch up at their
        // next refresh instead.
        param->setValue (update.value);
        if (auto* raw = parameters.getRawParameterValue (update.paramId))
            raw->store (param->convertFrom0to1 (update.value), std::memory_order_relaxed);
    };

    for (int i = 0; i < scope.blockSize1; ++i)
        apply (paramUpdates[(size_t) (scope.startIndex1 + i)]);
    for (int i = 0; i < scope.blockSize2; ++i)
        apply (paramUpdates[(size_t) (scope.startIndex2 + i)]);
}

void Processor::ParamUpdateApplier::handleAsyncUpdate() { owner.applyQueuedParamUpdates(); }

} // namespace velatone
