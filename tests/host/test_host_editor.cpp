// The plug-in's window as the hosts embed it, opened and closed repeatedly
// while audio keeps running.

#include "hosted_plugin.h"

namespace velatone::host
{
namespace
{
    using HostEditor = HostedFormat;
}

// One plug-in instance serves all ten rounds, so anything an editor leaves behind in it meets the
// next editor.
TEST_P (HostEditor, TheEditorOpensAndClosesTenTimesWhileAudioRuns)
{
    constexpr double rate = 48000.0;
    constexpr int block = 256;
    auto plugin = loadPlugin (GetParam(), rate, block);
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->hasEditor());

    for (int round = 0; round < 10; ++round)
    {
        SCOPED_TRACE (round);
        // The test owns the editor; the window below only borrows it.
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditor());
        ASSERT_NE (editor, nullptr);

        juce::DocumentWindow window ("Host", juce::Colours::black, 0);
        window.setContentNonOwned (editor.get(), true);
        window.setVisible (true);
        // Lets the window system and the editor handle their pending messages before the checks.
        pumpMessages (50);

        // The editor's fixed size, as the host's window sees it.
        EXPECT_EQ (editor->getWidth(), 1200);
        EXPECT_EQ (editor->getHeight(), 680);
        EXPECT_TRUE (window.isOnDesktop());

        // The note is held for the first four of eight blocks, samples 0 to 1023, which is the
        // span the peak check covers.
        const auto out = render (*plugin, block * 8, block,
                                 { { 0, juce::MidiMessage::noteOn (1, 60 + (round % 16), 1.0f) },
                                   { block * 4, juce::MidiMessage::noteOff (1, 60 + (round % 16)) } });
        EXPECT_TRUE (allFinite (out.audio));
        EXPECT_GT (peak (out.audio, 0, block * 4), 0.05f);
        pumpMessages (20);

        // Detach before the editor is destroyed, so the window never holds a deleted component.
        window.clearContentComponent();
        window.setVisible (false);
        editor.reset();
        // Runs work the closed editor left queued before the next round opens another.
        pumpMessages (20);
    }
}

VELATONE_FOR_EACH_FORMAT (HostEditor);
} // namespace velatone::host
