// The rfc4733 suite: packet captures of the sixteen keys as telephone events,
// each row one kind of damage or one sender's fault at one strength. What a
// receiver must hear is not planned here: it is what the packets that arrived
// carry, which only the render knows (see writing the suite).

#include "suite_plan.h"

#include "rtp/rtp_stream.h"

namespace velatone::render::suite
{
namespace
{
    juce::String text (std::string_view s) { return juce::String (s.data(), s.size()); }

    // The codecs of the audio beside the events, one folder each.
    constexpr std::array<telephony::Codec, 2> kCaptureCodecs { telephony::Codec::pcmu, telephony::Codec::pcma };

    // Enough packets lost to take whole events at long packet times and to
    // leave gaps in a long press.
    constexpr double kLossPct = 10.0;
    // A long press holds few keys: each lasts many seconds.
    constexpr std::string_view kLongPressKeys = "1*D";

    struct Sweep
    {
        std::string_view property;
        std::vector<double> values;
    };

    const std::vector<Sweep>& sweeps()
    {
        using namespace properties;
        static const std::vector<Sweep> table {
            { loss, { 1, 2, 5, 10, 20, 30, 50 } },
            { lossBurst, { 2, 4, 8, 16, 32 } },
            { jitter, { 5, 10, 20, 40 } },
            { reorder, { 5, 10, 20, 40 } },
            { duplicate, { 5, 20, 50 } },
            { dropEndPackets, { 1, 2, 3 } },
            { noMarker, { 100 } },
            { timestampJump, { 100 } },
            { eventClock, { 16000, 48000 } },
            { ptime, { 10, 30, 60, 100 } },
            { ptimeLoss, { 10, 30, 60, 100 } },
            { longPress, { 9000, 20000 } },
            { longPressLoss, { 9000, 20000 } },
            { both, { 0, 5 } },
        };
        return table;
    }

    /** The options that make one row's damage or fault; the rest stay at the reference. */
    juce::StringArray optionsFor (std::string_view property, double value)
    {
        using namespace properties;
        const auto v = valueText (value);
        const auto loss = valueText (kLossPct);
        if (property == properties::loss)
            return { "--loss", v };
        if (property == lossBurst)
            return { "--loss", loss, "--loss-burst", v };
        if (property == jitter)
            return { "--jitter", v };
        if (property == reorder)
            return { "--jitter", v, "--reorder" };
        if (property == duplicate)
            return { "--duplicate", v };
        if (property == dropEndPackets)
            return { "--drop-end-packets", v };
        if (property == noMarker)
            return { "--no-marker" };
        if (property == timestampJump)
            return { "--timestamp-jump" };
        if (property == eventClock)
            return { "--event-clock", v };
        if (property == ptime)
            return { "--ptime", v };
        if (property == ptimeLoss)
            return { "--ptime", v, "--loss", loss };
        if (property == longPress)
            return { "--tone-ms", v };
        if (property == longPressLoss)
            return { "--tone-ms", v, "--loss", loss };
        if (property == both)
            return value > 0.0 ? juce::StringArray { "--dtmf-mode", "both", "--loss", v } : juce::StringArray { "--dtmf-mode", "both" };
        return {};
    }

    SuiteFile captureFile (const PropertyLimits* limits, double value, telephony::Codec codec, int seed)
    {
        SuiteFile f;
        f.property = limits != nullptr ? text (limits->property) : text (kReference);
        f.value = value;
        f.unit = limits != nullptr ? text (limits->unit) : juce::String();
        f.codec = text (telephony::codecName (codec));
        const auto longPress = f.property == text (properties::longPress) || f.property == text (properties::longPressLoss);
        f.digits = text (longPress ? kLongPressKeys : kAllKeys);
        // The RFC says nothing of the tones beside the events once packets go missing.
        f.verdict = f.property == text (properties::both) && value > 0.0 ? Verdict::either : Verdict::accept;
        f.heardIfAccepted = f.digits;

        f.options = { "--number", f.digits };
        f.options.addArray (withOptions (referenceOptions (seed), limits != nullptr ? optionsFor (limits->property, value) : juce::StringArray()));
        f.options.addArray ({ "--rtp-codec", f.codec });

        // A fault that is there or not needs no value in the name.
        const auto isSwitch = f.property == text (properties::noMarker) || f.property == text (properties::timestampJump);
        f.file = f.codec + "/" + f.property;
        if (limits != nullptr && ! isSwitch)
            f.file << "_" << valueText (value) << f.unit.replace ("%", "pct");
        f.file << ".pcap";
        return f;
    }
} // namespace

std::vector<SuiteFile> planCaptureSuite (const SuiteLimits& suite)
{
    std::vector<SuiteFile> files;
    for (auto codec : kCaptureCodecs)
    {
        files.push_back (captureFile (nullptr, 0.0, codec, (int) files.size() + 1));
        for (const auto& sweep : sweeps())
            for (auto value : sweep.values)
                files.push_back (captureFile (&suite.property (sweep.property), value, codec, (int) files.size() + 1));
    }
    return files;
}

juce::String describeCaptures (const SuiteLimits& suite)
{
    juce::String out;
    out << "suite " << text (suite.name) << ": " << text (suite.title) << "\n\n";
    out << "Each file is a packet capture of one RTP stream carrying the sixteen keys\n"
           "123A456B789C*0#D ("
        << text (kLongPressKeys) << " for a long press) as telephone events, payload type "
        << rtp::kDefaultEventPayloadType << ",\n"
                                            "each press 100 ms with pauses of 100 ms, at -10 dBm0, the audio in packets\n"
                                            "of 20 ms, unless the row says otherwise; once with pcmu audio and once with pcma.\n"
                                            "Each row's --seed makes its stream and its damage the same every time.\n\n";
    const auto rows = planCaptureSuite (suite);
    for (const auto& p : suite.properties)
    {
        juce::StringArray values;
        for (const auto& f : rows)
            if (f.codec == rows.front().codec && f.property == text (p.property))
                values.add (valueText (f.value));
        out << text (p.property) << ": " << text (p.meaning) << " (" << text (p.unit) << ")\n";
        out << "  values   " << values.joinIntoString (", ") << "\n";
        out << "  source   " << text (p.source) << "\n\n";
    }
    out << "A row's verdict is what a receiver that follows RFC 4733 must hear: one key\n"
           "for each event of which at least one packet arrived, in order, and nothing\n"
           "else; heard_if_accepted lists them, so a row whose damage lost an event whole\n"
           "lacks its key. \"either\" marks the rows where the RFC leaves it open.\n";
    return out;
}
} // namespace velatone::render::suite
