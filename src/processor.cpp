#include "processor.h"

#include "dtmfvoice.h"
#include "editor.h"

#include <cmath>
#include <limits>

namespace velatone
{
namespace
{
    // Below the line's lowest gain, the output counts as silenced by mistake.
    constexpr float kSilentGain = dsp::OutputGain::kMinGain;
    constexpr auto kGainGlide = dsp::LineChain::glideIndex (params::outputGain);
    constexpr auto kSaturationGlide = dsp::LineChain::glideIndex (params::saturationAmount);
    constexpr int kMaxOutputChannelsProcessed = 2;

} // namespace

//==============================================================================
Processor::Processor (Hosting h)
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , parameters (*this, nullptr, "PARAMS", createParams())
    , hosting (h)
{
    initSynth();

    setArpPhoneNumberInternal (patterns::kDefaultNumber, 0, nullptr);

    if (hosting == Hosting::live)
        handOverWatcher.emplace (
            handOvers.doorbell, [this]
            { return audioThreadRequestsPending(); },
            [this]
            { deliverAudioThreadRequests(); });
}

Processor::~Processor()
{
    dialToneDisabler.cancelPendingUpdate();
}

//==============================================================================
const juce::String Processor::getName() const { return "Velatone"; }
double Processor::getTailLengthSeconds() const { return 0.0; }
bool Processor::acceptsMidi() const { return true; }
bool Processor::producesMidi() const { return true; }
bool Processor::hasEditor() const { return true; }

juce::AudioProcessorEditor* Processor::createEditor()
{
    return new Editor (*this);
}

bool Processor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // The effects chain (oversampler, filter, dry copy) is built for one or two channels.
    const auto& out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
}

//==============================================================================
void Processor::initSynth()
{
    synth.clearVoices();
    synth.clearSounds();
    voices.fill (nullptr);

    auto sound = juce::ReferenceCountedObjectPtr<DtmfSound> (new DtmfSound());
    dtmfSound = sound.get();

    for (auto& slot : voices)
    {
        auto voice = std::make_unique<DtmfVoice>();
        voice->setSound (dtmfSound);
        slot = voice.get();
        synth.addVoice (voice.release());
    }

    synth.addSound (sound);
}

void Processor::refreshVoiceParams()
{
    // Read once for all the voices.
    const auto& tone = views.tone;
    const auto base = baseNote();
    const auto attackMs = tone.attackMs.get(), releaseMs = tone.releaseMs.get();
    const auto intonation = tone.intonationCents.get();
    const auto shape = toneCalibration ? *toneCalibration
                                       : DtmfVoice::shapeFor (tone.twistDb.get(), tone.rowOffsetPct.get(), tone.columnOffsetPct.get());
    const auto system = tone.signalling.get();
    const auto pulseTiming = tone.pulseTiming();

    for (auto* voice : voices)
    {
        if (voice == nullptr)
            continue;
        voice->setBaseMidiNote (base);
        voice->setEnvelopeTimes (attackMs, releaseMs);
        voice->setIntonationCents (intonation);
        voice->setToneShape (shape);
        voice->setSignalling (system, pulseTiming);
    }
}

int Processor::baseNote() const noexcept
{
    return views.tone.baseNote.get();
}

int Processor::midiChannel() const noexcept
{
    return views.tone.channel.get();
}

//==============================================================================
int Processor::getNumPrograms() { return kNumPrograms; }
int Processor::getCurrentProgram() { return programs.current(); }
void Processor::setCurrentProgram (int index) { programs.choose (index, false); }
const juce::String Processor::getProgramName (int index) { return factoryProgram (index).name; }
void Processor::changeProgramName (int, const juce::String&) {}

void Processor::getStateInformation (juce::MemoryBlock& destData) { savedState.write (destData); }
void Processor::setStateInformation (const void* data, int sizeInBytes) { savedState.restore (data, sizeInBytes); }

//==============================================================================
void Processor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    if (! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
        sampleRate = 44100.0;
    maximumBlockSize = std::max (1, maximumBlockSize);
    currentSampleRate = sampleRate;

    synth.setCurrentPlaybackSampleRate (sampleRate);
    // The key queue is left as it is: the editor may be writing to it right now,
    // and a release waiting in it must still end its tone.

    programs.adoptSelected();

    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) maximumBlockSize, (juce::uint32) kMaxOutputChannelsProcessed };

    sanitizeParameters (false);

    for (auto* voice : voices)
        if (voice != nullptr)
            voice->prepare (spec);
    refreshVoiceParams();

    dialTone.prepare (spec);
    if (hosting == Hosting::offline)
        lineChain.prepareWithoutSaturation (spec, lineSettings());
    else
        lineChain.prepare (spec, lineSettings());
    codecInBlocks = views.line.codec.get();
    updateLatency();

    // The synthesiser's MIDI buffer must never grow on the audio thread: room
    // for every event a block can hold, each note possibly with its note-off.
    synthMidi.ensureSize ((size_t) kMaxEvents * 2 * 16 + (size_t) kMaxPendingNoteOffs * 16);

    notes.reset();
    // The sequencer restarts its timing but keeps its place in the pattern.
    arpeggiator.prepare (sampleRate);

    // Preparing never changes a parameter: hosts prepare again for every export
    // and every change of block size or sample rate, and the user's settings
    // must survive that. A silent gain is left to the block's near-silence rule.
    auto glides = glideTargets();
    if (auto& gain = glides[kGainGlide]; ! (gain > dsp::kMinUsableGain))
        gain = 0.0f;
    lineChain.jumpTo (glides);

    programs.prepare();
    applySmootherSnaps();
    host.announceToLv2Host();
}

void Processor::prepareDeferredSaturation()
{
    // Whatever could move the saturation during the render: its parameter and its
    // glide, the programs that the block may bring back (a pending change, a
    // glide gone bad, the near-silence rule) and any MIDI mapping.
    const auto sounds = [] (float amount)
    { return ! (amount <= 0.0f); };
    const auto& glide = lineChain.glide (kSaturationGlide);
    const auto canSound = sounds (views.line.saturation.get()) || sounds (glide.getCurrentValue()) || sounds (glide.getTargetValue())
                          || sounds (currentProgramRow().saturationAmount) || sounds (factoryProgram (views.program.get()).saturationAmount)
                          || programs.changeWaits() || ! midiLearn.mappings().empty();
    if (canSound)
        lineChain.prepareSaturation();
}

void Processor::releaseResources()
{
    synth.allNotesOff (0, true);
}

//==============================================================================
void Processor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    juce::ScopedNoDenormals noDenormals;
    const auto numSamples = buffer.getNumSamples();
    buffer.clear();

    takeHandOvers();
    readParameters();
    gatherEvents (midiMessages);
    arpeggiator.process (patternStore.playing (handOvers.activeSlot.load (std::memory_order_relaxed)), getPlayHead(), arpeggiatorSettings(), numSamples, events);
    scheduleNotes (numSamples);
    renderVoices (buffer, midiMessages);
    renderLine (buffer);
    if (hosting == Hosting::live) // only an editor looks at the scope
        scopeRing.capture (buffer);
    publish();
}

void Processor::takeHandOvers() noexcept
{
    sanitizeParameters (false);
    applySmootherSnaps();

    if (programs.applyWaitingInBlock())
        applySmootherSnaps();

    // A gain that has slid to near silence brings the program back.
    if (lineChain.glide (kGainGlide).getCurrentValue() < kSilentGain)
    {
        programs.applyInBlock (programs.current());
        applySmootherSnaps();
    }
}

void Processor::readParameters()
{
    if (synth.getNumSounds() == 0 || dtmfSound == nullptr)
        initSynth();

    arpRecording = views.sequencer.record.get();
    lineChain.setTargets (glideTargets());
    refreshVoiceParams();

    if (patternStore.takeEdits())
        arpeggiator.reset();
    syncActivePatternSlot();
}

void Processor::gatherEvents (const juce::MidiBuffer& midiMessages)
{
    events.clear();
    gatherKeyPresses();
    gatherHostMidi (midiMessages);
}

void Processor::scheduleNotes (int numSamples)
{
    processMidiEvents (events, synthMidi, numSamples, views.tone.mode.get());
}

void Processor::renderVoices (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    synth.renderNextBlock (buffer, synthMidi, 0, buffer.getNumSamples());
    // The notes the block played go out to the host in place of what came in.
    midiMessages.swapWith (synthMidi);
    publishKeyActivity();
}

void Processor::renderLine (juce::AudioBuffer<float>& buffer)
{
    dialTone.setTone (views.line.lineTone.get(), views.line.region.get());
    dialTone.process (buffer, views.line.dialTone.get());
    const auto line = lineSettings();
    if (const auto codec = line.of<dsp::CodecStage>().codec; codec != codecInBlocks)
    {
        codecInBlocks = codec;
        handOvers.latencyChanged.raise();
    }
    keepFallbacks (lineChain.process (buffer, line), line.fallback);
}

void Processor::publish()
{
    modWheelChanged = false;
    patternStore.publish();

    if (handOvers.anyForMessageThread())
        handOvers.doorbell.ring();
}

bool Processor::audioThreadRequestsPending() const noexcept
{
    return handOvers.anyForMessageThread();
}

void Processor::deliverAudioThreadRequests()
{
    programs.takeWaitingChange();
    dialToneDisabler.handleAsyncUpdate();
    host.deliver();
    if (handOvers.latencyChanged.take())
        updateLatency();
}

void Processor::updateLatency()
{
    setLatencySamples (dsp::CodecStage::latencySamples (views.line.codec.get(), currentSampleRate));
}

void Processor::publishKeyActivity()
{
    const auto base = baseNote();
    std::array<bool, kNumKeys> sounding {};

    for (const auto* voice : voices)
    {
        if (voice == nullptr || ! voice->isSounding())
            continue;

        const auto key = voice->getCurrentlyPlayingNote() - base;
        if (key >= 0 && key < kNumKeys)
            sounding[(size_t) key] = true;
    }

    for (size_t k = 0; k < sounding.size(); ++k)
        handOvers.keyActive[k].store (sounding[k], std::memory_order_relaxed);
}

void Processor::setRandomSeed (juce::int64 seed)
{
    random.setSeed (seed);
    for (size_t i = 0; i < voices.size(); ++i)
        if (voices[i] != nullptr)
            voices[i]->setRandomSeed (seed + 1 + (juce::int64) i);
}

bool Processor::isKeyActive (int keyIndex) const
{
    if (keyIndex < 0 || keyIndex >= kNumKeys)
        return false;
    return handOvers.keyActive[(size_t) keyIndex].load (std::memory_order_relaxed);
}

} // namespace velatone

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new velatone::Processor();
}
