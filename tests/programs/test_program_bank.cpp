#include "support/test_helpers.h"

#include "programs/program_bank.h"

namespace velatone::test
{
namespace
{
    /** The least a parameter tree needs around it: a processor that does nothing. */
    class BareHost : public juce::AudioProcessor
    {
    public:
        const juce::String getName() const override { return "bare host"; }
        void prepareToPlay (double, int) override {}
        void releaseResources() override {}
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        double getTailLengthSeconds() const override { return 0.0; }
        bool acceptsMidi() const override { return false; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}
    };

    // "Lo-Fi" and "Wide", written out here rather than read from the table.
    constexpr std::array<float, 7> kLoFi { 0.9f, 1.0f, 1.0f, 0.05f, 0.5f, 10.0f, 80.0f };
    constexpr std::array<float, 7> kWide { 1.0f, 0.0f, 1.0f, 0.01f, 0.15f, 16.0f, 160.0f };
    constexpr std::array<const char*, 7> kProgramParameters { "outputGain", "phoneFilterOn", "phoneFilterMix", "noiseAmount",
                                                              "saturationAmount", "bitDepthSteps", "stereoWidthPct" };

    class ProgramBankTest : public ::testing::Test
    {
    protected:
        void SetUp() override { host.addListener (&listener); }
        void TearDown() override { host.removeListener (&listener); }

        float plain (const char* id) const { return tree.getRawParameterValue (id)->load(); }
        /** Sets a value as the host or the editor does: the host's copy and the sound's. */
        void setFromHost (const char* id, float value)
        {
            auto* param = tree.getParameter (id);
            param->setValueNotifyingHost (param->convertTo0to1 (value));
        }

        void expectProgram (int program, const std::array<float, 7>& values)
        {
            SCOPED_TRACE ("program " + std::to_string (program));
            for (size_t i = 0; i < values.size(); ++i)
                EXPECT_FLOAT_EQ (plain (kProgramParameters[i]), values[i]) << kProgramParameters[i];
            EXPECT_FLOAT_EQ (plain ("programSelect"), (float) program);
            EXPECT_EQ (bank.current(), program);
        }

        /** The host's copy of every program value, as it would show and save it. */
        void expectHostAgrees()
        {
            for (const auto* id : kProgramParameters)
                EXPECT_FLOAT_EQ (tree.getParameter (id)->getValue(), tree.getParameter (id)->convertTo0to1 (plain (id))) << id;
            EXPECT_FLOAT_EQ (tree.getParameter ("programSelect")->getValue(),
                             tree.getParameter ("programSelect")->convertTo0to1 (plain ("programSelect")));
        }

        juce::ScopedJuceInitialiser_GUI juce;
        BareHost host;
        HandOvers handOvers;
        juce::AudioProcessorValueTreeState tree { host, nullptr, "PARAMS", Processor::createParams() };
        params::Views views { tree };
        HostNotifier notifier { tree, handOvers };
        int glideSnaps = 0;
        ProgramBank bank { views, handOvers, notifier, [this]
                           { ++glideSnaps; } };
        HostListener listener;
    };
} // namespace

TEST_F (ProgramBankTest, ChoosingSetsTheRowJumpsTheGlidesAndTellsTheHost)
{
    bank.choose (2, false);
    expectProgram (2, kLoFi);
    EXPECT_EQ (glideSnaps, 1) << "no ramp from the old program's values";
    expectHostAgrees();
    EXPECT_TRUE (listener.sawParameter (host, "programSelect"));

    // The same program again changes nothing, unless forced.
    setFromHost ("noiseAmount", 0.08f);
    listener.changes.clear();
    bank.choose (2, false);
    EXPECT_FLOAT_EQ (plain ("noiseAmount"), 0.08f);
    EXPECT_TRUE (listener.changes.empty());
    bank.choose (2, true);
    expectProgram (2, kLoFi);
    ASSERT_EQ (listener.changes.size(), 1u) << "only the value that changed is told";
    EXPECT_TRUE (listener.sawParameter (host, "noiseAmount"));

    for (const auto& [index, expected] : { std::pair { 17, 3 }, std::pair { -4, 0 } })
    {
        bank.choose (index, false);
        EXPECT_EQ (bank.current(), expected) << index;
    }
}

// The block hears a program at once, but only the message thread tells the host.
TEST_F (ProgramBankTest, ABlocksProgramIsToldByTheMessageThread)
{
    bank.keepRestoredValues(); // as though restored: the first block applies nothing of its own
    bank.queueFromMidi (7);
    EXPECT_TRUE (bank.changeWaits());

    EXPECT_TRUE (bank.applyWaitingInBlock());
    EXPECT_FALSE (bank.changeWaits());
    EXPECT_TRUE (listener.changes.empty()) << "the audio thread told the host";
    for (size_t i = 0; i < kWide.size(); ++i)
        EXPECT_FLOAT_EQ (plain (kProgramParameters[i]), kWide[i]) << "heard at once: " << kProgramParameters[i];
    EXPECT_EQ (bank.current(), 3) << "program numbers past the last choose it";

    notifier.deliver();
    expectHostAgrees();
    listener.changes.clear();
    notifier.deliver();
    EXPECT_TRUE (listener.changes.empty()) << "told once";
}

// The block compares the parameter with the current program: whoever chooses a
// program sets both, and the block finds a difference only for a program
// chosen through the parameter alone.
TEST_F (ProgramBankTest, TheBlockAppliesOnlyAProgramThatIsNotYetCurrent)
{
    bank.keepRestoredValues();
    EXPECT_FALSE (bank.applyWaitingInBlock());

    bank.choose (1, false);
    setFromHost ("noiseAmount", 0.08f);
    EXPECT_FALSE (bank.applyWaitingInBlock()) << "a chosen program is not applied a second time";
    EXPECT_FLOAT_EQ (plain ("noiseAmount"), 0.08f);

    bank.queueFromMidi (1);
    EXPECT_FALSE (bank.applyWaitingInBlock()) << "a MIDI change to the current program changes nothing";
    EXPECT_FLOAT_EQ (plain ("noiseAmount"), 0.08f);

    // The program box or the host's automation sets the parameter alone; it
    // wins over a MIDI change that waits.
    bank.queueFromMidi (2);
    EXPECT_TRUE (bank.applyWaitingInBlock());
    setFromHost ("programSelect", 3.0f);
    bank.queueFromMidi (1);
    handOvers.program.take(); // as though the message thread took it first
    EXPECT_TRUE (bank.applyWaitingInBlock());
    expectProgram (3, kWide);
}

// A fresh instance starts with the first program; preparing takes the one the
// parameter names.
TEST_F (ProgramBankTest, AFreshInstanceTakesItsProgramOnceAndARestoredOneNever)
{
    struct Case
    {
        const char* name;
        bool restored;
        bool prepared;
        int program;
        float noise; // the program's, or the hand-set value a restore keeps
    };
    for (const auto& c : { Case { "first block", false, false, 0, 0.0f }, Case { "preparing", false, true, 2, 0.05f },
                           Case { "restored, then prepared", true, true, 2, 0.08f } })
    {
        SCOPED_TRACE (c.name);
        HandOvers fresh;
        ProgramBank freshBank { views, fresh, notifier, [] {} };
        setFromHost ("programSelect", 2.0f);
        setFromHost ("noiseAmount", 0.08f);

        if (c.restored)
        {
            freshBank.keepRestoredValues();
            freshBank.markRestored();
        }
        if (c.prepared)
        {
            freshBank.adoptSelected();
            freshBank.prepare();
        }
        freshBank.applyWaitingInBlock();
        EXPECT_TRUE (freshBank.isInitialised());
        EXPECT_EQ (freshBank.current(), c.program);
        EXPECT_FLOAT_EQ (plain ("noiseAmount"), c.noise);

        // Once settled, neither a block nor a preparation brings the program back.
        setFromHost ("noiseAmount", 0.07f);
        freshBank.applyWaitingInBlock();
        freshBank.adoptSelected();
        freshBank.prepare();
        EXPECT_FLOAT_EQ (plain ("noiseAmount"), 0.07f);
    }
}
} // namespace velatone::test
