// The idle cost of the framework alone: a window of the editor's size and an
// audio device playing silence, the shell of the standalone application without
// the instrument. The end-to-end test measures it beside the application, in the
// same run, so that the application's own share of an idle core can be told.

#include <juce_audio_utils/juce_audio_utils.h>

namespace
{
class Silence final : public juce::AudioIODeviceCallback
{
public:
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        for (int channel = 0; channel < numOutputs; ++channel)
            if (outputs[channel] != nullptr)
                juce::FloatVectorOperations::clear (outputs[channel], numSamples);
    }
    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}
};

class Backdrop final : public juce::Component
{
public:
    Backdrop() { setSize (1200, 680); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xffe8e8e8)); }
};

class ReferenceApp final : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "VelatoneIdleReference"; }
    const juce::String getApplicationVersion() override { return "1"; }

    void initialise (const juce::String&) override
    {
        devices.setCurrentAudioDeviceType ("JACK", true);
        devices.initialiseWithDefaultDevices (0, 2);
        devices.addAudioCallback (&silence);

        window = std::make_unique<juce::DocumentWindow> (getApplicationName(), juce::Colours::white, juce::DocumentWindow::allButtons);
        window->setUsingNativeTitleBar (true);
        window->setContentOwned (new Backdrop(), true);
        window->setVisible (true);
    }

    void shutdown() override
    {
        devices.removeAudioCallback (&silence);
        window = nullptr;
    }

private:
    juce::AudioDeviceManager devices;
    Silence silence;
    std::unique_ptr<juce::DocumentWindow> window;
};
} // namespace

START_JUCE_APPLICATION (ReferenceApp)
