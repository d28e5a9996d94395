#pragma once

#include "processor.h"
#include "realtime_process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

namespace velatone
{
/** Read-only views of processor state that no host interface exposes. */
class ProcessorInspector
{
public:
    /** The current value of the line's glide that follows `paramId`. */
    static float smoothed (const Processor& p, std::string_view paramId) { return p.lineChain.glide (dsp::LineChain::glideIndex (paramId)).getCurrentValue(); }
    static float outputGainSmoothed (const Processor& p) { return smoothed (p, params::outputGain); }
    static float phoneFilterMixSmoothed (const Processor& p) { return smoothed (p, params::phoneFilterMix); }
    static float noiseSmoothed (const Processor& p) { return smoothed (p, params::noiseAmount); }
    static float saturationSmoothed (const Processor& p) { return smoothed (p, params::saturationAmount); }
    static float stereoWidthSmoothed (const Processor& p) { return smoothed (p, params::stereoWidthPct); }
    static size_t eventCount (const Processor& p) { return p.events.size(); }
    static float modWheelTarget (const Processor& p) { return p.modWheelTarget; }

    /** Puts the line's glide that follows `paramId` at `value`, current and target. */
    static void setSmoothed (Processor& p, std::string_view paramId, float value) { p.lineChain.glide (dsp::LineChain::glideIndex (paramId)).setCurrentAndTargetValue (value); }
    static void setOutputGainSmoothed (Processor& p, float value) { setSmoothed (p, params::outputGain, value); }

    /** Does at once what the message thread's poller does every few milliseconds.
        Public now (Processor::deliverAudioThreadRequests); kept for the golden renders' test. */
    static void deliverHandOvers (Processor& p) { p.deliverAudioThreadRequests(); }

    /** Runs the event path alone on a hand-built list, as the block does after gathering. */
    static void processMidiEvents (Processor& p, const Processor::EventList& events, juce::MidiBuffer& out,
                                   int numSamples, Processor::ToneMode mode)
    {
        p.processMidiEvents (events, out, numSamples, mode);
    }
    static int pendingNoteOffCount (const Processor& p) { return p.notes.pendingNoteOffCount(); }

    /** The editor's key presses waiting for the next block, oldest first, left in the queue. */
    static std::vector<juce::MidiMessage> queuedKeyPresses (const Processor& p)
    {
        std::vector<juce::MidiMessage> queued;
        p.handOvers.keys.peek ([&queued] (const juce::MidiMessage& m)
                               { queued.push_back (m); });
        return queued;
    }
    static bool dialToneDisablePending (const Processor& p) { return p.handOvers.dialToneOff.isRaised(); }
    static int busyVoiceCount (const Processor& p)
    {
        int busy = 0;
        for (int i = 0; i < p.synth.getNumVoices(); ++i)
            if (p.synth.getVoice (i)->isVoiceActive())
                ++busy;
        return busy;
    }

    static void captureScope (Processor& p, const juce::AudioBuffer<float>& buffer) { p.scopeRing.capture (buffer); }
};

namespace test
{
    /** Records what a host would be told about parameter changes. */
    struct HostListener : juce::AudioProcessorListener
    {
        struct Change
        {
            int index;
            float value;
        };

        // Hosts hear of changes the audio thread makes too, so recording one must not allocate there.
        HostListener() { changes.reserve (kCapacity); }

        static constexpr size_t kCapacity = 1024;
        std::vector<Change> changes;

        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { changes.push_back ({ index, value }); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        bool sawParameter (const juce::AudioProcessor& p, const juce::String& id) const;
    };

    /** Runs the message loop briefly, so that asynchronous updaters deliver. */
    void dispatchMessages (int milliseconds = 50);

    /** Blocks of `blockSize` samples on a thread of their own, one after the
        other as a host's audio thread runs them, from construction until
        destruction, each through processRealtime. */
    class AudioThread
    {
    public:
        AudioThread (Processor& processor, int blockSize);

        /** Waits, yielding, until `count` more blocks have run. */
        void waitForBlocks (int count) const;

    private:
        std::atomic<int> blocksRendered { 0 };
        std::jthread thread; // last: it starts once the count exists, and stops first
    };

    /** A processor, prepared, with the JUCE message manager running. */
    class ProcessorTest : public ::testing::Test
    {
    protected:
        static constexpr double kSampleRate = 48000.0;
        static constexpr int kBlockSize = 512;

        void SetUp() override;
        void TearDown() override;

        void prepare (double sampleRate = kSampleRate, int blockSize = kBlockSize);

        /** Runs the message loop until what the processor's blocks left for the
            message thread has arrived (however long a busy machine keeps the
            hand-over thread from running), then briefly as the plain one does. */
        void dispatchMessages (int milliseconds = 50);

        /** One block of blockSize samples with the given MIDI in; MIDI out lands in `midi`. */
        void renderBlock (juce::MidiBuffer& midi, int numSamples = -1, bool checkRealtime = true);
        void renderBlock (int numSamples = -1)
        {
            juce::MidiBuffer m;
            renderBlock (m, numSamples);
        }

        float plainValue (const char* id) const;
        void setPlainValue (const char* id, float plain);
        juce::RangedAudioParameter& param (const char* id) const;

        std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceInit;
        std::unique_ptr<Processor> processor;
        juce::AudioBuffer<float> buffer;
        double sampleRate = kSampleRate;
        int blockSize = kBlockSize;
        bool firstBlockDone = false;
    };
} // namespace test
} // namespace velatone
