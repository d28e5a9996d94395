#include "signal_verification.h"

#include "formatted_text.h"
#include "mf_detector.h"
#include "render_error.h"
#include "telephony/spandsp_signal_receivers.h"

#include <limits>
#include <optional>

namespace velatone::render
{
namespace
{
    /** The keys of `expected` that spandsp's receiver can hear at all. */
    juce::String keysWithCodes (signalling::System system, const juce::String& expected)
    {
        juce::String keys;
        for (auto p = expected.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = (char) p.getAndAdvance();
            if (signalling::signalOf (system, signalling::keyOfCharacter (c)).receiverCode != '\0')
                keys += c;
        }
        return keys;
    }

    bool report (const char* label, const juce::String& decoded, const juce::String& expected, std::ostream& out)
    {
        out << "decoded:  " << decoded << "\n";
        out << "expected: " << expected << "\n";
        const auto match = decoded == expected;
        out << label << ": " << (match ? "ok" : "FAILED, the digits differ") << "\n";
        return match;
    }

    juce::String labelOf (signalling::System system, char key)
    {
        return juce::String::fromUTF8 (signalling::signalOf (system, signalling::keyOfCharacter (key)).label);
    }
} // namespace

std::optional<telephony::MfCode> spandspCodeFor (signalling::System system)
{
    switch (system)
    {
        case signalling::System::mfR1:
        case signalling::System::ss5: return telephony::MfCode::bellMf;
        case signalling::System::r2Forward: return telephony::MfCode::r2Forward;
        case signalling::System::r2Backward: return telephony::MfCode::r2Backward;
        case signalling::System::dtmf:
        case signalling::System::pulse: return std::nullopt;
    }
    return std::nullopt;
}

juce::String keysOfCodes (signalling::System system, const std::string& codes)
{
    juce::String keys;
    for (const auto code : codes)
    {
        auto key = '?';
        for (int k = 0; k < signalling::kNumKeys; ++k)
            if (signalling::signalOf (system, k).receiverCode == code)
                key = signalling::kKeyCharacters[(size_t) k];
        keys += key;
    }
    return keys;
}

juce::String soundingKeys (signalling::System system, const juce::String& expected)
{
    juce::String keys;
    for (auto p = expected.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = (char) p.getAndAdvance();
        if (signalling::signalOf (system, signalling::keyOfCharacter (c)).sounds())
            keys += c;
    }
    return keys;
}

juce::StringArray verifySignalling (signalling::System system, const std::vector<float>& mono, const RenderOptions& options, const juce::String& expected,
                                    std::ostream& out)
{
    const auto spandsp = spandspCodeFor (system);
    if (options.verifyWithSpandsp && ! spandsp)
        usageError (juce::String ("--verify-with spandsp: spandsp has no receiver for ") + signalling::tableOf (system).name
                    + " signalling; --verify alone hears it with the renderer's own receiver");

    const auto& table = signalling::tableOf (system);
    const auto heardKeys = soundingKeys (system, expected);
    juce::StringArray failed;

    if (system == signalling::System::pulse)
    {
        const auto result = detectPulses (mono.data(), mono.size(), options.sampleRate);
        out << "verify: decoded with the renderer's own pulse receiver (a break is a click that starts downwards, its make the next that starts "
               "upwards; a pause over 300 ms ends a digit)\n";
        out << " digit  start ms  pulses   train ms    gap ms       pps  break %\n";
        for (const auto& s : result.signals)
        {
            // One pulse has no rate of its own.
            if (s.pulses > 1)
                out << formatted ("     %c  %8.1f  %6d  %9.1f  %8.1f  %8.2f  %7.1f\n", s.key, s.startMs, s.pulses, s.toneMs, s.gapMs, s.pulsesPerSecond, s.breakPct);
            else
                out << formatted ("     %c  %8.1f  %6d  %9.1f  %8.1f         -        -\n", s.key, s.startMs, s.pulses, s.toneMs, s.gapMs);
        }
        if (! report ("verify", juce::String (result.keys()), heardKeys, out))
            failed.add ("the renderer's own");
        return failed;
    }

    const auto result = detectToneSignals (system, mono.data(), mono.size(), options.sampleRate, options.tones.fullScaleDbm0);
    const SignalReceiverLimits limits;
    out << "verify: decoded with the renderer's own " << table.name << " receiver (minimum tone " << limits.minToneMs << " ms, each tone at least "
        << limits.minLevelDbm0 << " dBm0, the pair within " << limits.maxTwistDb << " dB of each other, every other frequency " << limits.otherToneMarginDb
        << " dB below)\n";
    out << " key  signal     start ms   tone ms    gap ms  low dBm0  high dBm0    low Hz   high Hz\n";
    for (const auto& s : result.signals)
    {
        const auto line = formatted ("   %c  %s  %8.1f  %8.1f  %8.1f  %8.1f", s.key, labelOf (system, s.key).paddedRight (' ', 9).toRawUTF8(), s.startMs, s.toneMs, s.gapMs, s.lowDbm0);
        // A single tone has no high one.
        if (signalling::signalOf (system, signalling::keyOfCharacter (s.key)).isPair())
            out << line << formatted ("  %9.1f  %8.1f  %8.1f\n", s.highDbm0, s.lowHz, s.highHz);
        else
            out << line << formatted ("          -  %8.1f         -\n", s.lowHz);
    }
    if (! report ("verify", juce::String (result.keys()), heardKeys, out))
        failed.add ("the renderer's own");

    if (options.verifyWithSpandsp && spandsp)
    {
        if (mono.size() > (size_t) std::numeric_limits<int>::max())
            usageError ("the render is too long for spandsp's receiver");
        const auto codes = telephony::decodeMf (*spandsp, mono.data(), (int) mono.size(), options.sampleRate);
        out << "verify-with spandsp: decoded with spandsp's " << (*spandsp == telephony::MfCode::bellMf ? "Bell MF" : "R2") << " receiver";
        if (system == signalling::System::ss5)
            out << " (No. 5's register signals are Bell MF's pairs; its line signals are not for it to hear)";
        out << "\nspandsp decoded:  " << codes << "\n";
        const auto decoded = keysOfCodes (system, codes);
        const auto expectedCodes = keysWithCodes (system, expected);
        out << "as keys:          " << decoded << "\n";
        const auto match = decoded == expectedCodes;
        if (expectedCodes != heardKeys)
            out << "expected:         " << expectedCodes << "\n";
        out << "verify-with spandsp: " << (match ? "ok" : "FAILED, the digits differ") << "\n";
        if (! match)
            failed.add ("spandsp's");
    }
    return failed;
}
} // namespace velatone::render
