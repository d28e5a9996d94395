#include "caller_id_render.h"

#include "caller_id_line.h"
#include "caller_id_verification.h"
#include "parameters.h"
#include "render_output.h"

namespace velatone::render
{
namespace
{
    dsp::Region regionOf (const RenderOptions& options)
    {
        // --region arrives as the parameter's label; the last one given counts.
        const auto& labels = params::labels::toneRegion;
        auto index = (size_t) params::spec (params::toneRegion).def;
        for (const auto& s : options.settings)
            if (s.id == params::toneRegion)
                for (size_t i = 0; i < labels.size(); ++i)
                    if (s.value == labels[i])
                        index = i;
        return (dsp::Region) index;
    }
} // namespace

int renderCallerId (const RenderOptions& options, std::ostream& out, std::ostream& err, const CancelFlag* cancel)
{
    const auto& message = options.callerId.message;
    const auto level = options.tones.level.value_or (telephony::callerid::nominalLevelDbm0 (message.standard));
    const auto line = resampled (callerIdLine (options.callerId, regionOf (options), level, options.tones.fullScaleDbm0), options.sampleRate);
    const auto speech = options.line.speech ? speechForLine (*options.line.speech, options.sampleRate, options.tones.fullScaleDbm0, cancel)
                                            : std::vector<float>();

    const auto length = (int) line.samples.size();
    juce::AudioBuffer<float> whole (options.numChannels, length);
    for (int ch = 0; ch < options.numChannels; ++ch)
        whole.copyFrom (ch, 0, line.samples.data(), length);
    if (options.line.any())
    {
        auto random = lineNoiseSource (options.seed);
        applyLineImpairments (whole, options.sampleRate, { line.message }, options.line, options.tones.fullScaleDbm0, random, speech);
    }

    std::optional<AudioFileOutput> file;
    if (options.audioFile != juce::File())
    {
        file.emplace (options.audioFile, options.audioFormat, options.sampleRate, options.numChannels, length, cancel);
        file->write (whole, length);
    }

    juce::StringArray failed;
    if (options.verify)
    {
        std::vector<float> mono (whole.getReadPointer (0), whole.getReadPointer (0) + length);
        failed = verifyCallerId (mono, options, out);
    }

    if (cancel != nullptr && cancel->load())
        throw RenderError (exitInterrupted, "interrupted");
    if (file)
        file->commit();
    if (! failed.isEmpty())
    {
        err << "velatone-render: the decoded caller ID differs from the message sent (" << failed.joinIntoString (" and ") << " receiver)\n";
        return exitVerifyMismatch;
    }
    return exitOk;
}
} // namespace velatone::render
