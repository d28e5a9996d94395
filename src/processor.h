#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <string_view>

#include "dsp/dial_tone.h"
#include "dsp/line_chain.h"
#include "dsp/scope_ring.h"
#include "dtmfvoice.h"
#include "editor/scale.h"
#include "midi/event_list.h"
#include "midi/learn.h"
#include "midi/note_scheduler.h"
#include "parameter_views.h"
#include "programs/factory_programs.h"
#include "programs/preset.h"
#include "programs/preset_player.h"
#include "programs/program_bank.h"
#include "sequencer/arpeggiator.h"
#include "sequencer/pattern_store.h"
#include "sequencer/patterns.h"
#include "state/saved_state.h"
#include "threads/hand_over_watcher.h"
#include "threads/hand_overs.h"
#include "threads/host_notifier.h"

namespace velatone
{

//==============================================================================
/** The Velatone instrument: DTMF keys from MIDI, the keypad or the sequencer,
    coloured like a telephone line.
*/
class Processor : public juce::AudioProcessor
{
public:
    static constexpr int kNumVoices = 12;
    static constexpr int kNumKeys = dtmf::kNumKeys;
    static constexpr int kMaxEvents = midi::kMaxEvents;
    static constexpr int kMaxPendingNoteOffs = midi::NoteScheduler::kMaxPendingNoteOffs;
    static constexpr float kDialToneLowHz = dsp::DialTone::kLowHz;
    static constexpr float kDialToneHighHz = dsp::DialTone::kHighHz;

    using ToneMode = velatone::ToneMode;
    using TimedEvent = midi::TimedEvent;
    using EventList = midi::EventList;

    using MidiMapping = midi::Mapping;
    static constexpr int kMaxMidiMappings = midi::MidiLearn::kMaxMappings;

    /** Who runs the processor. A host or the standalone application has a
        message thread, which hears what the audio thread asks of it (the host's
        copy of a parameter, a program, the dial tone) through the hand-over
        thread. An offline renderer has no message loop and sets every parameter
        itself, between blocks: its processor starts no hand-over thread, keeps
        no scope (no editor shows it), and its prepareToPlay() leaves out the
        saturator's oversampler, the costliest piece to build, until
        prepareDeferredSaturation(). */
    enum class Hosting
    {
        live,
        offline,
    };

    explicit Processor (Hosting hosting = Hosting::live);
    ~Processor() override;

    //==============================================================================
    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    static juce::AudioProcessorValueTreeState::ParameterLayout createParams();

    /** Makes the noise, the random play order and the detuning reproducible, for
        offline renders and tests. Call it while no block is being processed; the
        plug-in otherwise keeps its clock seed. */
    void setRandomSeed (juce::int64 seed);

    /** For offline renders that ask for tone levels and frequencies beyond the
        parameters' ranges: every note from now on has this shape in place of the
        one the twist and offset parameters give; nullopt goes back to them. Call
        it while no block is being processed. */
    void setToneCalibration (std::optional<DtmfVoice::ToneShape> shape) { toneCalibration = shape; }

    /** Offline: builds the saturator's oversampler that prepareToPlay() left
        out, unless nothing in the render can make the saturation sound. Call it
        once the parameters are set, before the first block with samples in it,
        and leave the parameters alone afterwards: the audio thread cannot build
        the oversampler, and without it the saturation is not the plug-in's
        sound. Hence a host that may move a parameter while playing must never
        use Hosting::offline. */
    void prepareDeferredSaturation();

    juce::AudioProcessorValueTreeState& getValueTreeState() noexcept { return parameters; }

    //==============================================================================
    // Editor side (message thread).

    /** Queues one key press or release for the next audio block; dropped when the queue is full. */
    void triggerDtmfKey (int keyIndex, bool isDown, float velocity);

    /** True while a voice sounds the key; false for any index outside 0..15. */
    bool isKeyActive (int keyIndex) const;

    /** Asks for the dial tone to be switched off, unless the keep-tone option is on. */
    void maybeDisableDialToneForKeypress();

    //==============================================================================
    // Phone-number patterns (message thread).

    /** Replaces the active slot's pattern with `text` in the pattern syntax. */
    void setArpPhoneNumber (const juce::String& text);
    /** The active slot's pattern in its canonical form. */
    juce::String getArpPhoneNumber() const;
    void clearArpPattern();
    int parseDigitToKeyIndex (juce::juce_wchar c) const;
    void startArpRecording();
    void stopArpRecording();
    /** The step the sequencer chose last, -1 before the first. */
    int getArpStepIndex() const;
    int getActiveSlot() const noexcept { return handOvers.activeSlot.load(); }
    /** A copy of a slot as the message thread sees it. */
    ArpSlot getArpSlot (int slot) const;
    /** What the sequencer plays by, as the parameters stand now (any thread):
        what an offline renderer times a pass of the pattern with. */
    sequencer::Arpeggiator::Settings arpeggiatorSettings() const noexcept;

    /** Copies the last 2048 output samples (mono), oldest first, into `out`; silence offline. */
    void getScopeSnapshot (std::vector<float>& out) const;

    /** The scale the editor opens at, saved with the state (see EditorScale). */
    EditorScale& getEditorScale() noexcept { return editorScale; }

    void setKeepDialToneOn (bool shouldKeep) noexcept { handOvers.keepDialToneOn.store (shouldKeep, std::memory_order_relaxed); }
    bool getKeepDialToneOn() const noexcept { return handOvers.keepDialToneOn.load (std::memory_order_relaxed); }

    //==============================================================================
    // Programs.

    /** Applies factory program `index` (clamped to 0..3) and tells the host; without
        force, the current program is left alone. Not for the audio thread. */
    void applyProgramChange (int index, bool force) { programs.choose (index, force); }
    /** Applies a program that arrived by MIDI and is still waiting for a block. */
    void applyQueuedProgramChange() { programs.takeWaitingChange(); }
    /** The programs in play: the current one, and whether a change waits. */
    const ProgramBank& getPrograms() const noexcept { return programs; }

    //==============================================================================
    // The user's presets (message thread; see PresetPlayer).

    /** The sound as a preset holds it: every value a preset holds, as the sound hears it now. */
    presets::Sound currentSound() const { return presetPlayer.capture(); }
    /** Applies a preset's sound through the parameters, as the host's automation would. */
    void applySound (const presets::Sound& sound) { presetPlayer.apply (sound); }

    //==============================================================================
    // Parameter repair.

    void sanitizeParameters (bool notifyHost);

    //==============================================================================
    // MIDI learn (message thread).

    /** The next controller or note that arrives becomes the mapping of `paramId`. */
    void beginMidiLearn (const juce::String& paramId) { midiLearn.begin (paramId); }
    void cancelMidiLearn() { midiLearn.cancel(); }
    bool isMidiLearnActive() const { return midiLearn.isActive(); }
    juce::String midiLearnTarget() const { return midiLearn.targetId(); }
    /** Never waits: false when the mapping list is busy or holds no mapping for the parameter. */
    bool getMidiMappingForParam (const juce::String& paramId, MidiMapping& out) const { return midiLearn.mappingFor (paramId, out); }
    void clearMidiMapping (const juce::String& paramId) { midiLearn.clear (paramId); }
    /** A copy of the mapping list, oldest first. */
    std::vector<MidiMapping> getMidiMappings() const { return midiLearn.mappings(); }

    //==============================================================================
    // The hand-overs from the audio thread (see HostNotifier).

    /** Audio thread: asks the message thread to set parameter `index` (normalised
        `value`) and tell the host; dropped when the queue is full. */
    void enqueueParamUpdate (int index, float value) noexcept { host.queueChange (index, value); }
    /** Message thread: carries out the queued parameter changes. */
    void applyQueuedParamUpdates() { host.applyQueuedChanges(); }
    /** True while something the blocks left waits for the message thread. */
    bool audioThreadRequestsPending() const noexcept;
    /** Carries out at once what the blocks left for the message thread, as the
        hand-over watcher does when a block rings for it. */
    void deliverAudioThreadRequests();

private:
    friend class ProcessorInspector;

    //==============================================================================
    class DialToneDisabler : public juce::AsyncUpdater
    {
    public:
        explicit DialToneDisabler (Processor& p)
            : owner (p)
        {
        }
        void handleAsyncUpdate() override;

    private:
        Processor& owner;
    };

    //==============================================================================
    void initSynth();
    void refreshVoiceParams();

    void requestDialToneSwitchOff (bool onMessageThread);
    /** Message thread: tells the host the delay of the codec the parameter chooses. */
    void updateLatency();

    /** Snaps the line's glide number `glide` to `value`; carried out by the audio thread (see HandOvers::snaps). */
    void requestSmootherSnap (size_t glide, float value) noexcept;
    /** The line's glides jump to their parameters' values at the next block. */
    void snapSmoothersToParameters();
    void applySmootherSnaps() noexcept;

    /** Block start: repairs, snaps, and every program that waits (MIDI, a fresh
        instance, one chosen on the message thread, the near-silence rule). */
    void takeHandOvers() noexcept;

    // The block's steps, in the order of the signal.
    void readParameters();
    void gatherEvents (const juce::MidiBuffer& midiMessages);
    void scheduleNotes (int numSamples);
    void renderVoices (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages);
    void renderLine (juce::AudioBuffer<float>& buffer);
    void publish();

    const FactoryProgram& currentProgramRow() const noexcept { return programs.currentRow(); }
    int midiChannel() const noexcept;
    int baseNote() const noexcept;

    // Event path (audio thread).
    void gatherKeyPresses();
    void gatherHostMidi (const juce::MidiBuffer& midiMessages);
    /** Plays the block's events in time order: the notes into `synthMidi`, and
        what the other events and the played keys ask of the rest of the plug-in. */
    void processMidiEvents (const EventList& eventsIn, juce::MidiBuffer& synthMidi, int numSamples, ToneMode mode);
    void respondToPlayedEvents (const EventList& timeOrdered);
    void respondToController (const juce::MidiMessage& m);
    void queueControllerAsParameter (int index, int controllerValue);
    void publishKeyActivity();

    // Patterns: the message side.
    void setArpPhoneNumberInternal (const juce::String& text, int slot, const juce::StringArray* velocities);

    // Sequencer (audio thread).
    void syncActivePatternSlot();

    // The line's settings, read from the parameters (audio thread).
    dsp::LineChain::GlideValues glideTargets() const noexcept;
    /** What each glide falls back on: the current program's value, or the parameter's default. */
    dsp::LineChain::GlideValues glideFallbacks() const noexcept;
    dsp::PhoneFilter::Frequencies phoneFilterFrequencies() const noexcept;
    dsp::LineChain::Settings lineSettings() const noexcept;
    /** A glide that fell back takes its parameter along, quietly. */
    void keepFallbacks (const dsp::LineChain::PerGlide<bool>& fellBack, const dsp::LineChain::GlideValues& fallback) noexcept;

    //==============================================================================
    // Members, in the order in which they are built: each is described where it is used.

    // Every crossing between the message thread and the audio thread.
    HandOvers handOvers;

    juce::AudioProcessorValueTreeState parameters;
    params::Views views { parameters };
    HostNotifier host { parameters, handOvers };
    ProgramBank programs { views, handOvers, host, [this]
                           { snapSmoothersToParameters(); } };
    PresetPlayer presetPlayer { parameters, programs, host };
    // The parameters of the line's glides, in the order of dsp::LineChain::kGlides.
    std::array<params::PlainValue, dsp::LineChain::kNumGlides> glidedParameters = params::bindEach (parameters, dsp::LineChain::kGlides);

    DtmfSynthesiser synth;
    std::array<DtmfVoice*, kNumVoices> voices {};
    DtmfSound* dtmfSound = nullptr;

    // Shared by the line's noise and the sequencer's random order, in the order
    // in which a block draws: the sequencer first, then the noise.
    juce::Random random;

    dsp::DialTone dialTone;
    dsp::LineChain lineChain { random };
    telephony::Codec codecInBlocks = telephony::Codec::none; // audio thread: the codec the last block ran
    dsp::ScopeRing scopeRing;

    // Message thread: the note and channel of each on-screen key's press, so that
    // its release matches it even after the base note or channel was changed.
    struct KeypadPress
    {
        int note = -1;
        int channel = 1;
    };
    std::array<KeypadPress, kNumKeys> keypadPresses {};

    EventList events;
    midi::TimeOrder eventTimeOrder;
    midi::NoteScheduler notes;
    juce::MidiBuffer synthMidi;

    sequencer::PatternStore patternStore;
    bool arpRecording = false;

    sequencer::Arpeggiator arpeggiator { random };

    float modWheelTarget = 1.0f;
    bool modWheelChanged = false;

    DialToneDisabler dialToneDisabler { *this };
    midi::MidiLearn midiLearn;

    double currentSampleRate = 44100.0;
    std::optional<DtmfVoice::ToneShape> toneCalibration;
    const Hosting hosting;

    // In the standalone application, read from its settings as it starts.
    EditorScale editorScale { EditorScale::findStandaloneSettings() };

    state::SavedState savedState { { parameters, patternStore, handOvers.activeSlot, midiLearn, editorScale, programs, host,
                                     [this] (bool notifyHost)
                                     { sanitizeParameters (notifyHost); },
                                     [this]
                                     { snapSmoothersToParameters(); } } };

    // Declared last, so it stops before anything it looks at goes away. Live only.
    std::optional<HandOverWatcher> handOverWatcher;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Processor)
};

} // namespace velatone
