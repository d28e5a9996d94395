#include "test_helpers.h"

namespace velatone::test
{
bool HostListener::sawParameter (const juce::AudioProcessor& p, const juce::String& id) const
{
    for (const auto& change : changes)
        if (auto* param = dynamic_cast<juce::AudioProcessorParameterWithID*> (p.getParameters()[change.index]))
            if (param->paramID == id)
                return true;
    return false;
}

void dispatchMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

AudioThread::AudioThread (Processor& processor, int blockSize)
    : thread ([this, &processor, blockSize] (std::stop_token stop)
              {
                  juce::AudioBuffer<float> audioBuffer (2, blockSize);
                  juce::MidiBuffer midi;
                  while (! stop.stop_requested())
                  {
                      midi.clear();
                      processRealtime (processor, audioBuffer, midi);
                      blocksRendered.fetch_add (1);
                  } })
{
}

void AudioThread::waitForBlocks (int count) const
{
    for (const auto target = blocksRendered.load() + count; blocksRendered.load() < target;)
        std::this_thread::yield();
}

void ProcessorTest::dispatchMessages (int milliseconds)
{
    constexpr juce::uint32 kLongestWaitMs = 10000;
    const auto deadline = juce::Time::getMillisecondCounter() + kLongestWaitMs;
    while (processor != nullptr && processor->audioThreadRequestsPending()
           && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    test::dispatchMessages (milliseconds);
}

void ProcessorTest::SetUp()
{
    juceInit = std::make_unique<juce::ScopedJuceInitialiser_GUI>();

    processor = std::make_unique<Processor>();
}

void ProcessorTest::TearDown()
{
    processor.reset();
    juceInit.reset();
}

void ProcessorTest::prepare (double newSampleRate, int newBlockSize)
{
    sampleRate = newSampleRate;
    blockSize = newBlockSize;
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);
    buffer.setSize (2, blockSize);
    firstBlockDone = false;
}

void ProcessorTest::renderBlock (juce::MidiBuffer& midi, int numSamples, bool checkRealtime)
{
    if (numSamples < 0)
        numSamples = blockSize;

    buffer.setSize (buffer.getNumChannels(), numSamples, false, false, true);

    // Hosts hand the plug-in a MIDI buffer with room to spare; so does this one.
    midi.ensureSize (65536);

    if (firstBlockDone && checkRealtime)
        processRealtime (*processor, buffer, midi);
    else
        processUnchecked (*processor, buffer, midi);

    firstBlockDone = true;
}

juce::RangedAudioParameter& ProcessorTest::param (const char* id) const
{
    auto* p = processor->getValueTreeState().getParameter (id);
    if (p == nullptr)
        throw std::runtime_error (std::string ("no parameter ") + id);
    return *p;
}

float ProcessorTest::plainValue (const char* id) const
{
    return processor->getValueTreeState().getRawParameterValue (id)->load();
}

void ProcessorTest::setPlainValue (const char* id, float plain)
{
    auto& p = param (id);
    p.setValueNotifyingHost (p.convertTo0to1 (plain));
}
} // namespace velatone::test
