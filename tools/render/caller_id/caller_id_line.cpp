#include "caller_id_line.h"

#include "telephony/codec.h"
#include "telephony/resampler.h"

#include <cmath>

namespace velatone::render
{
namespace
{
    constexpr auto kLineRate = telephony::kLineSampleRate;

    juce::int64 samplesOf (double ms) { return (juce::int64) std::llround (ms * 0.001 * kLineRate); }

    class LineBuilder
    {
    public:
        juce::int64 now() const noexcept { return (juce::int64) line.samples.size(); }
        void silence (double ms) { line.samples.resize (line.samples.size() + (size_t) samplesOf (ms), 0.0f); }
        void ring (double ms)
        {
            const auto start = now();
            silence (ms);
            line.rings.push_back ({ start, now() });
        }
        SampleSpan append (const std::vector<float>& signal)
        {
            const auto start = now();
            line.samples.insert (line.samples.end(), signal.begin(), signal.end());
            return { start, now() };
        }

        CallerIdLine line;
    };
} // namespace

RingCadence ringCadenceOf (dsp::Region region) noexcept
{
    const auto& cadence = dsp::callProgressTone (dsp::LineTone::ringback, region).cadenceMs;
    if (cadence[2] > 0.0f)
        return { (double) cadence[0] + cadence[1] + cadence[2], (double) cadence[3] };
    return { (double) cadence[0], (double) cadence[1] };
}

CallerIdLine callerIdLine (const CallerIdRequest& request, dsp::Region region, double levelDbm0, double fullScaleDbm0)
{
    using namespace telephony::callerid;
    using namespace callerIdTiming;
    const auto& m = request.message;
    const auto cadence = ringCadenceOf (region);
    const auto message = transmit (m, levelDbm0, fullScaleDbm0, request.shape);
    const auto messageMs = (double) message.size() * 1000.0 / kLineRate;

    LineBuilder b;
    b.line.rate = kLineRate;
    if (m.standard == Standard::bell202)
    {
        b.ring (cadence.ringMs);
        b.silence (kAfterRingMs);
        b.line.message = b.append (message);
        b.silence (std::max (kBeforeRingMs, cadence.silenceMs - kAfterRingMs - messageMs));
        b.ring (cadence.ringMs);
        return b.line;
    }

    b.silence (kIdleMs);
    if (m.standard == Standard::v23)
    {
        b.append (alertSignal (levelDbm0 - nominalLevelDbm0 (m.standard), fullScaleDbm0));
        b.silence (kAfterAlertMs);
    }
    b.line.message = b.append (message);
    b.silence (kBeforeRingingMs);
    b.ring (cadence.ringMs);
    b.silence (cadence.silenceMs);
    b.ring (cadence.ringMs);
    return b.line;
}

CallerIdLine resampled (const CallerIdLine& line, double sampleRate)
{
    if (std::abs (sampleRate - line.rate) < 0.5)
        return line;
    const auto scale = [&] (juce::int64 s)
    { return (juce::int64) std::llround ((double) s * sampleRate / line.rate); };
    CallerIdLine out;
    out.rate = sampleRate;
    const auto length = telephony::resampledLength ((int) line.samples.size(), line.rate, sampleRate);
    out.samples = telephony::resampleWhole (line.samples.data(), (int) line.samples.size(), line.rate, sampleRate, length);
    out.message = { scale (line.message.start), scale (line.message.end) };
    for (const auto& r : line.rings)
        out.rings.push_back ({ scale (r.start), scale (r.end) });
    return out;
}
} // namespace velatone::render
