#include "dtmf_detector.h"

#include "receiver/block_scan.h"
#include "receiver/talk_off.h"
#include "receiver/tone_edges.h"
#include "receiver/tone_measure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace velatone::render
{
namespace
{
    struct Segment
    {
        int key = -1;
        receiver::ToneSpan span; // samples
    };

    struct Measured
    {
        Segment segment;
        DetectedTone tone;
    };

    /** The samples, with any that is not a finite number heard as silence;
        copied only when there is such a sample. */
    const float* finiteSamples (const float* samples, size_t numSamples, std::vector<float>& copy)
    {
        const auto finite = [] (float s)
        { return std::isfinite (s); };
        // Every sample looked at without stopping at the first that fails: a
        // loop without a branch in it runs on many samples at once. (NaN
        // compares false.)
        auto allFinite = true;
        for (size_t i = 0; i < numSamples; ++i)
            allFinite &= std::abs (samples[i]) <= std::numeric_limits<float>::max();
        if (allFinite)
            return samples;
        copy.assign (samples, samples + numSamples);
        for (auto& s : copy)
            s = finite (s) ? s : 0.0f;
        return copy.data();
    }

    /** The span's tones measured over all of it; when a frequency or the twist
        fails there and a dip runs through it, over its longest steady part
        instead, as a receiver that parted the tone at the dip would. */
    DetectedTone measure (const float* samples, size_t numSamples, double sampleRate, int key, const receiver::ToneSpan& span,
                          const ReceiverLimits& limits)
    {
        auto tone = receiver::measureTone (samples, numSamples, sampleRate, key, span.start, span.end, limits);
        if (tone.rejection.empty() || ! (span.steadyEnd - span.steadyStart < span.end - span.start))
            return tone;
        auto steady = receiver::measureTone (samples, numSamples, sampleRate, key, span.steadyStart, span.steadyEnd, limits);
        if (! steady.rejection.empty())
            return tone;
        steady.startMs = tone.startMs;
        steady.toneMs = tone.toneMs;
        return steady;
    }

    /** Each stretch's key looked at closely: where its tones begin and end. */
    std::vector<Segment> findSegments (const float* samples, size_t numSamples, double sampleRate, const std::vector<receiver::KeyStretch>& stretches)
    {
        const receiver::FrameGrid grid (sampleRate, numSamples);
        const auto block = (double) receiver::blockLength (sampleRate);
        // A tone begins less than a block before the first block that heard it
        // whole, and ends less than a block after the last; half a window more
        // leaves room for a first or last block that noise or a codec spoiled.
        const auto reach = block + (double) (grid.window / 2 + 2 * grid.hop);

        std::vector<receiver::SpanSearch> searches;
        for (const auto& s : stretches)
        {
            const auto heardFrom = (double) s.firstBlock * block, heardTo = (double) (s.lastBlock + 1) * block;
            searches.push_back ({ s.key, grid.frameAt (heardFrom - reach), grid.frameAt (heardTo + reach), grid.frameAt (heardFrom), grid.frameAt (heardTo) });
        }
        const auto found = receiver::findToneSpans (samples, numSamples, sampleRate, grid, searches);

        std::vector<Segment> segments;
        for (size_t i = 0; i < searches.size(); ++i)
            for (const auto& span : found[i])
                if (span.end - span.start >= (double) grid.hop) // shorter is a flicker at an edge, too short to measure
                    segments.push_back ({ searches[i].key, span });
        std::sort (segments.begin(), segments.end(), [] (const Segment& a, const Segment& b)
                   { return a.span.start < b.span.start || (! (b.span.start < a.span.start) && a.key < b.key); });
        return segments;
    }
} // namespace

std::optional<ReceiverProfile> findReceiverProfile (std::string_view name)
{
    for (const auto& p : kReceiverProfiles)
        if (p.name == name)
            return p;
    return std::nullopt;
}

std::string DetectionResult::labels() const
{
    std::string text;
    for (const auto& d : digits)
        text += d.label;
    return text;
}

DetectionResult detectDtmf (const float* samples, size_t numSamples, double sampleRate, const ReceiverProfile& profile,
                            const ReceiverLimits& limits)
{
    DetectionResult result;
    if (numSamples == 0 || ! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
        return result;

    std::vector<float> finiteCopy;
    const auto* x = finiteSamples (samples, numSamples, finiteCopy);
    const auto segments = findSegments (x, numSamples, sampleRate, receiver::findKeyStretches (x, numSamples, sampleRate, limits));

    // Tones with a wrong frequency or twist are no tones to the receiver: silence.
    std::vector<Measured> heard;
    for (const auto& s : segments)
    {
        if (! heard.empty() && heard.back().segment.key == s.key && s.span.start < heard.back().segment.span.end)
            continue; // the same tone found from two stretches
        auto tone = measure (x, numSamples, sampleRate, s.key, s.span, limits);
        if (! tone.rejection.empty())
            result.rejected.push_back (tone);
        else
            heard.push_back ({ s, tone });
    }

    // A pause shorter than the profile's minimum does not part two tones of one key.
    const auto minPause = profile.minPauseMs / 1000.0 * sampleRate;
    std::vector<Measured> tones;
    for (const auto& h : heard)
    {
        if (! tones.empty() && tones.back().segment.key == h.segment.key && h.segment.span.start - tones.back().segment.span.end < minPause)
        {
            auto& joined = tones.back();
            if (h.tone.toneMs > joined.tone.toneMs)
            {
                const auto startMs = joined.tone.startMs;
                joined.tone = h.tone;
                joined.tone.startMs = startMs;
            }
            joined.segment.span.end = h.segment.span.end;
            joined.tone.toneMs = (joined.segment.span.end - joined.segment.span.start) / sampleRate * 1000.0;
            continue;
        }
        tones.push_back (h);
    }

    std::optional<double> lastDigitEnd;
    std::vector<double> digitEnds;
    for (auto& t : tones)
    {
        // Speech that passes for a key is judged as a whole, once its pieces are joined.
        char reason[128] = {};
        if (const auto talkOff = receiver::talkOffRejection (x, numSamples, sampleRate, t.segment.key, t.segment.span, t.tone, limits);
            ! talkOff.empty())
            std::snprintf (reason, sizeof (reason), "%s", talkOff.c_str());
        else if (t.tone.toneMs < profile.minToneMs)
            std::snprintf (reason, sizeof (reason), "tone %.1f ms is shorter than %g ms", t.tone.toneMs, profile.minToneMs);
        else if (lastDigitEnd && t.segment.span.start - *lastDigitEnd < minPause)
            std::snprintf (reason, sizeof (reason), "pause %.1f ms before it is shorter than %g ms",
                           (t.segment.span.start - *lastDigitEnd) / sampleRate * 1000.0, profile.minPauseMs);

        t.tone.rejection = reason;
        if (! t.tone.rejection.empty())
        {
            result.rejected.push_back (t.tone);
            continue;
        }
        result.digits.push_back (t.tone);
        digitEnds.push_back (t.segment.span.end);
        lastDigitEnd = t.segment.span.end;
    }

    for (size_t i = 0; i < result.digits.size(); ++i)
    {
        const auto nextStart = i + 1 < result.digits.size() ? result.digits[i + 1].startMs / 1000.0 * sampleRate : (double) numSamples;
        result.digits[i].gapMs = std::max (0.0, nextStart - digitEnds[i]) / sampleRate * 1000.0;
    }

    std::sort (result.rejected.begin(), result.rejected.end(), [] (const DetectedTone& a, const DetectedTone& b)
               { return a.startMs < b.startMs || (! (b.startMs < a.startMs) && a.label < b.label); });
    return result;
}
} // namespace velatone::render
