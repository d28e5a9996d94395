#include "verification_report.h"

#include "formatted_text.h"
#include "rtp/combined_keys.h"
#include "rtp/stream_capture.h"
#include "telephony/spandsp_receiver.h"

#include <limits>

namespace velatone::render
{
bool reportVerification (const DetectionResult& result, const RenderOptions& options, const juce::String& expected, std::ostream& out,
                         const char* label)
{
    const auto& profile = options.profile;
    out << label << ": decoded with the " << profile.name << " receiver (minimum tone " << profile.minToneMs << " ms, minimum pause "
        << profile.minPauseMs << " ms"
        << formatted (", twist %+g to %+g dB)\n", options.receiverLimits.minTwistDb, options.receiverLimits.maxTwistDb);
    out << " key  start ms   tone ms    gap ms    low Hz   error     high Hz   error   twist dB\n";
    for (const auto& d : result.digits)
        out << formatted ("   %c  %8.1f  %8.1f  %8.1f  %8.1f  %+5.2f %%  %8.1f  %+5.2f %%  %+7.1f\n", d.label, d.startMs, d.toneMs, d.gapMs,
                          d.lowHz, d.lowErrorPct, d.highHz, d.highErrorPct, d.twistDb);
    for (const auto& r : result.rejected)
        out << formatted ("rejected: %c at %.1f ms: %s\n", r.label, r.startMs, r.rejection.c_str());

    const auto decoded = juce::String (result.labels());
    out << "decoded:  " << decoded << "\n";
    out << "expected: " << expected << "\n";
    const auto match = decoded == expected;
    out << label << ": " << (match ? "ok" : "FAILED, the digits differ") << "\n";
    return match;
}

bool reportSecondOpinion (const juce::String& decoded, const juce::String& expected, std::ostream& out)
{
    const telephony::DtmfReceiverOptions limits;
    out << "verify-with spandsp: decoded with spandsp's receiver (the row tone up to " << limits.twistDb << " dB louder, the column tone up to "
        << limits.reverseTwistDb << " dB louder, each at least " << limits.thresholdDbm0 << " dBm0)\n";
    out << "spandsp decoded:  " << decoded << "\n";
    const auto match = decoded == expected;
    out << "verify-with spandsp: " << (match ? "ok" : "FAILED, the digits differ") << "\n";
    return match;
}

juce::StringArray verifyCapture (const std::vector<rtp::ArrivedPacket>& packets, const RenderOptions& options, const juce::String& expected,
                                 std::ostream& out)
{
    const auto& stream = options.capture.stream;
    const bool audioCarriesKeys = stream.mode != rtp::DtmfMode::rfc4733;
    const auto heard = rtp::hearStream (packets, stream.eventPayloadType, audioCarriesKeys);
    juce::StringArray failed;

    const auto events = rtp::eventKeys (heard);
    if (stream.mode != rtp::DtmfMode::inband)
    {
        out << "verify: telephone events (payload type " << stream.eventPayloadType << ") heard as RFC 4733 asks, one key per event, from "
            << heard.rtpPackets << " packets\n";
        out << " key  start ms  duration ms  packets  end\n";
        std::string labels;
        for (const auto& e : heard.events)
            out << formatted ("   %c  %8.1f  %11.1f  %7d  %s\n", e.label != '\0' ? e.label : '?', heard.startMs (e),
                              (double) e.durationUnits * 1000.0 / rtp::kAudioClockHz, e.packets, e.endSeen ? "yes" : "no");
        for (const auto& e : events)
            labels += e.label;
        out << "events decoded:  " << labels << "\n";
        if (stream.mode == rtp::DtmfMode::rfc4733)
        {
            out << "expected: " << expected << "\n";
            const auto match = juce::String (labels) == expected;
            out << "verify: " << (match ? "ok" : "FAILED, the digits differ") << "\n";
            if (! match)
                failed.add ("the telephone events'");
            return failed;
        }
    }

    const auto& audio = heard.audio;
    const auto result = detectDtmf (audio.data(), audio.size(), rtp::kAudioClockHz, options.profile, options.receiverLimits);
    if (stream.mode == rtp::DtmfMode::inband)
    {
        if (! reportVerification (result, options, expected, out))
            failed.add ("the renderer's own");
    }
    else
    {
        // One path alone need not hear everything; only the combined result is the verdict.
        reportVerification (result, options, expected, out, "in the audio");
        const auto combined = rtp::combineKeys (events, rtp::toneKeys (result));
        out << "both paths, a press heard on both counted once: " << combined.labels << "\n";
        for (const auto& d : combined.disagreements)
            out << "the paths disagree: " << d << "\n";
        const auto match = juce::String (combined.labels) == expected;
        out << "verify: " << (match ? "ok" : "FAILED, the digits differ") << "\n";
        if (! match)
            failed.add ("the combined");
    }
    if (options.verifyWithSpandsp && audioCarriesKeys)
    {
        const auto spandsp = telephony::SpandspDtmfReceiver().decode (audio.data(), (int) audio.size(), rtp::kAudioClockHz);
        if (! reportSecondOpinion (juce::String (spandsp), expected, out) && stream.mode == rtp::DtmfMode::inband)
            failed.add ("spandsp's");
    }
    return failed;
}
} // namespace velatone::render
