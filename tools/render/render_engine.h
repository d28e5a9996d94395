#pragma once

#include "render_options.h"

#include "processor.h"
#include "sequencer/patterns.h"

#include <functional>
#include <memory>
#include <vector>

namespace velatone::render
{
/** One step of a number in the pattern syntax. */
struct NumberStep
{
    int keyIndex = -1; // -1 for a rest
    bool isTie = false;
    char label = patterns::kRest; // the symbol the sequencer stores for the step
};

/** `number` with the letters that `system` lets a number use for its signals
    (K and S for MF R1's KP and ST, say) turned into the keypad characters of
    their keys; every other character as it is. */
juce::String dialledNumber (signalling::System system, const juce::String& number);

/** Reads `number` as the sequencer reads a pattern (same characters, same
    skipping, same rests and ties) but without the sequencer's 16-step limit. */
std::vector<NumberStep> parseNumber (const juce::String& number);

/** A MIDI message the processor sent, at its sample in the render. */
struct RenderedEvent
{
    juce::int64 sample = 0;
    juce::MidiMessage message;
};

/** Hosts one velatone::Processor offline, set up from the options, and renders
    the number through it. Construction applies the state, program and
    parameters and throws RenderError for anything it cannot use.

    JUCE must be initialised (a juce::ScopedJuceInitialiser_GUI on the main
    thread) before the first Renderer is made; from then on each thread may
    have its own. */
class Renderer
{
public:
    explicit Renderer (const RenderOptions& options);
    ~Renderer();

    using AudioSink = std::function<void (const juce::AudioBuffer<float>& block, int numSamples)>;
    using ProgressCallback = std::function<void (double fraction)>;

    /** Renders the whole number once; `sink` receives every block in order. */
    void render (const AudioSink& sink, const ProgressCallback& progress = {});

    juce::int64 lengthInSamples() const noexcept { return totalSamples; }
    int numChannels() const noexcept { return channels; }
    double sampleRate() const noexcept { return rate; }

    /** The note events the processor sent during the last render. */
    const std::vector<RenderedEvent>& midiOut() const noexcept { return emitted; }

    /** Where a key was held in the last render, from each note-on to its
        note-off (or the end), in order of their starts. */
    std::vector<SampleSpan> heldNotes() const;

    /** The labels a receiver should decode from the last render: the number's
        keys, in the order the sequencer played them when it did not play forward. */
    juce::String expectedLabels() const;

    /** The signalling system the render's keys send. */
    signalling::System signallingSystem() const noexcept { return system; }

    /** The tempo that the MIDI file's ticks count in. */
    double midiTempoBpm() const noexcept { return tempoBpm; }

    /** What the render had to leave out of what it was given, one sentence
        each, for standard error: the values of a --preset that it skipped. */
    const juce::StringArray& notices() const noexcept { return skipped; }

    /** The processor's state as the render starts; empty unless the options
        ask for it (--save-state). */
    const juce::MemoryBlock& stateAtStart() const noexcept { return startState; }

private:
    struct Action
    {
        juce::int64 sample = 0;
        const char* paramId = nullptr; // a switch set at this sample...
        float value = 0.0f;
        juce::MidiMessage message; // ...or, with no parameter, a message to the MIDI input
    };

    void loadState (const juce::File& file);
    void applyProgram (const juce::String& program);
    void applyPreset (const PresetRequest& preset);
    void applySetting (const ParameterSetting& setting);
    void setPlain (const char* id, float value);
    float plain (const char* id) const;
    /** A parameter as the processor reads it: a choice as its enum, an integer within its range. */
    template <typename T, const char* const& id>
    T valueOf() const;
    void processSilently (int numSamples);
    void planExactTiming (const RenderOptions& options, juce::int64 start);
    void planSequencer (juce::int64 start);

    std::unique_ptr<Processor> processor;
    double rate = 48000.0;
    int channels = 2;
    bool sequencer = false;
    signalling::System system = signalling::System::dtmf;
    std::vector<NumberStep> steps;
    std::vector<Action> actions; // sorted by sample
    juce::int64 totalSamples = 0;
    std::vector<RenderedEvent> emitted;
    juce::String plannedLabels;
    bool labelsFromPlayedOrder = false;
    double tempoBpm = 120.0;
    juce::MemoryBlock startState;
    juce::StringArray skipped;
    bool presetGaveToneDuration = false;
    juce::AudioBuffer<float> block;
    juce::MidiBuffer midi;
};
} // namespace velatone::render
