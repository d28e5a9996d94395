#include "support/editor_test.h"

#include <functional>

namespace velatone::test
{
namespace
{
    struct ProgramValues
    {
        float outputGain;
        float phoneFilterOn;
        float phoneFilterMix;
        float noiseAmount;
        float saturationAmount;
        float bitDepthSteps;
        float stereoWidthPct;
    };

    const std::array<ProgramValues, 4> kExpected { {
        { 0.8f, 0.0f, 1.0f, 0.0f, 0.0f, 16.0f, 100.0f },
        { 0.85f, 1.0f, 1.0f, 0.02f, 0.1f, 14.0f, 90.0f },
        { 0.9f, 1.0f, 1.0f, 0.05f, 0.5f, 10.0f, 80.0f },
        { 1.0f, 0.0f, 1.0f, 0.01f, 0.15f, 16.0f, 160.0f },
    } };

    class ProgramTest : public ProcessorTest
    {
    protected:
        void expectProgramValues (int program)
        {
            SCOPED_TRACE ("program " + std::to_string (program));
            const auto& e = kExpected[(size_t) program];
            EXPECT_FLOAT_EQ (plainValue ("outputGain"), e.outputGain);
            EXPECT_FLOAT_EQ (plainValue ("phoneFilterOn"), e.phoneFilterOn);
            EXPECT_FLOAT_EQ (plainValue ("phoneFilterMix"), e.phoneFilterMix);
            EXPECT_FLOAT_EQ (plainValue ("noiseAmount"), e.noiseAmount);
            EXPECT_FLOAT_EQ (plainValue ("saturationAmount"), e.saturationAmount);
            EXPECT_FLOAT_EQ (plainValue ("bitDepthSteps"), e.bitDepthSteps);
            EXPECT_FLOAT_EQ (plainValue ("stereoWidthPct"), e.stereoWidthPct);
            EXPECT_FLOAT_EQ (plainValue ("programSelect"), (float) program);
            EXPECT_EQ (processor->getCurrentProgram(), program);
        }

        void handSetProgramParameters()
        {
            setPlainValue ("noiseAmount", 0.08f);
            setPlainValue ("stereoWidthPct", 150.0f);
            setPlainValue ("bitDepthSteps", 9.0f);
        }
    };
} // namespace

TEST_F (ProgramTest, HostSeesFourNamedProgramsAndClampedIndices)
{
    EXPECT_EQ (processor->getNumPrograms(), 4);
    const std::vector<std::pair<int, const char*>> names {
        { 0, "Clean" },
        { 1, "Phone Line" },
        { 2, "Lo-Fi" },
        { 3, "Wide" },
        { -1, "Clean" },
        { 9, "Wide" }
    };
    for (const auto& [index, name] : names)
        EXPECT_EQ (processor->getProgramName (index), name) << index;

    processor->setCurrentProgram (17);
    EXPECT_EQ (processor->getCurrentProgram(), 3);
    processor->setCurrentProgram (-4);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
}

TEST_F (ProgramTest, ApplyingAProgramSetsItsSevenValuesAndIsHeardWithoutARamp)
{
    prepare();
    renderBlock();

    HostListener host;
    processor->addListener (&host);
    processor->applyProgramChange (2, false);
    processor->removeListener (&host);

    expectProgramValues (2);
    EXPECT_TRUE (host.sawParameter (*processor, "bitDepthSteps"));
    EXPECT_TRUE (host.sawParameter (*processor, "programSelect")) << "the host's copy follows the program";

    renderBlock();
    EXPECT_FLOAT_EQ (ProcessorInspector::outputGainSmoothed (*processor), 0.9f);
    EXPECT_FLOAT_EQ (ProcessorInspector::stereoWidthSmoothed (*processor), 80.0f);
    expectProgramValues (2);
}

TEST_F (ProgramTest, ReapplyingWithoutForceChangesNothingAndForceRestoresAll)
{
    prepare();
    renderBlock();
    processor->applyProgramChange (1, false);
    handSetProgramParameters();

    processor->applyProgramChange (1, false);
    EXPECT_FLOAT_EQ (plainValue ("noiseAmount"), 0.08f);

    processor->applyProgramChange (1, true);
    expectProgramValues (1);
}

TEST_F (ProgramTest, OnlyTheFirstPrepareOfAFreshInstanceAppliesTheProgram)
{
    handSetProgramParameters();
    prepare();
    expectProgramValues (0);
    EXPECT_TRUE (processor->getPrograms().isInitialised());

    // Values set after that first preparation are the user's: neither the
    // first block nor a later preparation (as for an export) puts them back.
    handSetProgramParameters();
    renderBlock();
    EXPECT_FLOAT_EQ (plainValue ("noiseAmount"), 0.08f);
    prepare();
    renderBlock();
    EXPECT_FLOAT_EQ (plainValue ("noiseAmount"), 0.08f);
}

TEST_F (ProgramTest, PrepareAndReleaseNeverChangeAParameter)
{
    processor->setCurrentProgram (1);
    prepare();
    renderBlock();
    handSetProgramParameters();

    std::vector<float> before;
    for (auto* param : processor->getParameters())
        before.push_back (param->getValue());

    processor->releaseResources();
    processor->prepareToPlay (96000.0, 64);
    processor->releaseResources();
    prepare();

    const auto params = processor->getParameters();
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_FLOAT_EQ (params[(int) i]->getValue(), before[i]) << params[(int) i]->getName (64);
}

TEST_F (ProgramTest, ProgramSelectChangedBetweenBlocksAppliesBeforeTheBlocksNotes)
{
    prepare();
    renderBlock();

    setPlainValue ("programSelect", 3.0f);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
    renderBlock (midi);

    expectProgramValues (3);
    EXPECT_FLOAT_EQ (ProcessorInspector::outputGainSmoothed (*processor), 1.0f);

    // The updater finds nothing left to do.
    EXPECT_FALSE (processor->getPrograms().changeWaits());
    dispatchMessages();
    expectProgramValues (3);
}

// The repair keeps the gain parameter at 0.05 or more, so only a smoothed value
// that has slid below the floor by itself trips the block's second guard.
TEST_F (ProgramTest, SmoothedGainBelowTheFloorReappliesTheSelectedProgram)
{
    prepare();
    processor->applyProgramChange (2, true);
    renderBlock();
    handSetProgramParameters();

    ProcessorInspector::setOutputGainSmoothed (*processor, 0.049f);
    renderBlock();
    expectProgramValues (2);
    EXPECT_FLOAT_EQ (ProcessorInspector::outputGainSmoothed (*processor), 0.9f);

    handSetProgramParameters();
    ProcessorInspector::setOutputGainSmoothed (*processor, 0.05f);
    renderBlock();
    EXPECT_FLOAT_EQ (plainValue ("noiseAmount"), 0.08f) << "0.05 itself is not below the floor";
}

TEST_F (ProgramTest, MidiProgramChangesAreClampedAndAppliedByTheNextBlockOrTheUpdater)
{
    prepare();
    renderBlock();

    struct Case
    {
        int number;
        int expected;
    };
    for (const auto& c : { Case { 7, 3 }, Case { 1, 1 }, Case { 127, 3 }, Case { 0, 0 }, Case { 2, 2 } })
    {
        SCOPED_TRACE (c.number);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::programChange (1, c.number), 10);
        renderBlock (midi);
        EXPECT_TRUE (midi.isEmpty()) << "program changes are not passed through";
        renderBlock();
        expectProgramValues (c.expected);
    }

    // With no block to come, the message thread applies it.
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::programChange (1, 1), 0);
    renderBlock (midi);
    dispatchMessages();
    expectProgramValues (1);
}

//==============================================================================
// A program that the block applies is heard in that block, but telling the host
// and an open editor may lock, allocate or write to a socket: the message
// thread's poll does that.
namespace
{
    class ProgramInBlockTest : public EditorTest
    {
    protected:
        /** The host's copy of every program value, as it would show and save it. */
        void expectHostSees (int program)
        {
            SCOPED_TRACE ("host's copy of program " + std::to_string (program));
            const auto& e = kExpected[(size_t) program];
            const std::vector<std::pair<const char*, float>> values {
                { "outputGain", e.outputGain },
                { "phoneFilterOn", e.phoneFilterOn },
                { "phoneFilterMix", e.phoneFilterMix },
                { "noiseAmount", e.noiseAmount },
                { "saturationAmount", e.saturationAmount },
                { "bitDepthSteps", e.bitDepthSteps },
                { "stereoWidthPct", e.stereoWidthPct },
                { "programSelect", (float) program }
            };
            for (const auto& [id, plain] : values)
                EXPECT_NEAR (param (id).getValue(), param (id).convertTo0to1 (plain), 1.0e-6f) << id;
        }
    };
} // namespace

TEST_F (ProgramInBlockTest, EachRouteIsHeardAtOnceAndToldByTheMessageThread)
{
    renderBlock();

    struct Route
    {
        const char* name;
        int program;
        std::function<void (juce::MidiBuffer&)> choose;
    };
    const std::vector<Route> routes {
        { "program box", 2, [this] (juce::MidiBuffer&)
          { control<juce::ComboBox> ("programBox").setSelectedId (3, juce::sendNotificationSync); } },
        { "MIDI program change", 3, [] (juce::MidiBuffer& midi)
          { midi.addEvent (juce::MidiMessage::programChange (1, 3), 0); } },
        { "near silence", 3, [this] (juce::MidiBuffer&)
          {
              setFromHost ("noiseAmount", 0.08f);
              ProcessorInspector::setOutputGainSmoothed (*processor, 0.049f);
          } },
    };

    for (const auto& route : routes)
    {
        SCOPED_TRACE (route.name);
        HostListener host;
        processor->addListener (&host);

        juce::MidiBuffer midi;
        route.choose (midi);
        host.changes.clear();

        // Steady-state blocks with the editor open: checked for allocations, and
        // under RealtimeSanitizer for locks and system calls as well.
        renderBlock (midi);
        renderBlock();
        EXPECT_TRUE (host.changes.empty()) << "the audio thread told the host " << host.changes.size() << " changes";
        EXPECT_FLOAT_EQ (plainValue ("outputGain"), kExpected[(size_t) route.program].outputGain) << "heard at once";
        EXPECT_FLOAT_EQ (ProcessorInspector::outputGainSmoothed (*processor), kExpected[(size_t) route.program].outputGain);

        processor->deliverAudioThreadRequests();
        processor->removeListener (&host);
        expectHostSees (route.program);
        EXPECT_EQ (processor->getCurrentProgram(), route.program);

        dispatchMessages();
        EXPECT_FLOAT_EQ ((float) control<RotaryKnob> ("gainKnob").slider.getValue(), kExpected[(size_t) route.program].outputGain)
            << "the editor follows";
    }
}

// A fresh instance that was neither prepared nor restored takes its program at
// the first block, over a value the host set before it.
TEST_F (ProgramInBlockTest, TheFirstBlockOfAFreshInstanceLeavesTheTellingToTheMessageThread)
{
    auto fresh = std::make_unique<Processor>();
    auto freshEditor = std::make_unique<Editor> (*fresh);
    auto& noise = *fresh->getValueTreeState().getParameter ("noiseAmount");
    noise.setValueNotifyingHost (noise.convertTo0to1 (0.08f));

    HostListener host;
    fresh->addListener (&host);
    juce::AudioBuffer<float> audio (2, 256);
    juce::MidiBuffer midi;
    processUnchecked (*fresh, audio, midi);
    EXPECT_TRUE (host.changes.empty()) << "the audio thread told the host " << host.changes.size() << " changes";

    fresh->deliverAudioThreadRequests();
    fresh->removeListener (&host);
    EXPECT_TRUE (host.sawParameter (*fresh, "noiseAmount"));
    EXPECT_FLOAT_EQ (noise.getValue(), 0.0f) << "the host's copy holds the program's value";

    freshEditor.reset();
}
} // namespace velatone::test
