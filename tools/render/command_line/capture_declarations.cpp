// The options of a render written as a packet capture: the RTP stream's codec
// and its telephone events, its addresses, the network's damage and the faults
// of senders that receivers must live with.

#include "declarations.h"
#include "files/shown_text.h"
#include "option_values.h"
#include "rtp/capture_request.h"

namespace velatone::render
{
namespace
{
    using namespace rtp;

    constexpr ValueRange kEventPayloadType { 96.0, 127.0 }; // the dynamic payload types
    constexpr ValueRange kEventClock { 1000.0, 96000.0, " Hz" };
    constexpr ValueRange kPtime { kMinPtimeMs, kMaxPtimeMs, " ms" };
    constexpr ValueRange kPercent { 0.0, 100.0, " %" };
    constexpr ValueRange kBurst { kMinBurstLength, kMaxBurstLength, " packets" };
    constexpr ValueRange kJitter { 0.0, kMaxJitterMs, " ms" };
    constexpr ValueRange kDroppedFinals { 0.0, kFinalPacketCopies };
    constexpr ValueRange kPort { 1.0, 65535.0 };

    /** Remembers that an option only a capture takes was given, for the check that there is one. */
    void given (CommandLineValues& v, const juce::String& option)
    {
        if (! v.captureOption)
            v.captureOption = option;
    }

    juce::String payloadNames()
    {
        juce::StringArray names;
        for (const auto& p : kAudioPayloads)
            names.add (juce::String (p.name.data(), p.name.size()));
        return names.joinIntoString (", ");
    }

    juce::String modeNames()
    {
        juce::StringArray names;
        for (const auto& m : kDtmfModeNames)
            names.add (juce::String (m.data(), m.size()));
        return names.joinIntoString (", ");
    }

    juce::String endpointText (const Endpoint& e) { return juce::String (formatIpv4 (e.address)) + ":" + juce::String (e.port); }

    Endpoint readEndpoint (const juce::String& option, const juce::String& text)
    {
        const auto address = parseIpv4 (text.upToLastOccurrenceOf (":", false, false).trim().toStdString());
        if (! text.contains (":") || ! address)
            usageError (option + " needs an IPv4 address and a port, such as " + endpointText (kDefaultSource) + ", not \"" + shownText (text) + "\"");
        return { *address, (std::uint16_t) readWhole (option + "'s port", text.fromLastOccurrenceOf (":", false, false), kPort) };
    }

} // namespace

void declareCapture (OptionDeclarations& declare)
{
    declare.group ("Packet captures",
                   "With -o FILE.pcap (or --format pcap) the render is written as the network carries a call: a capture (libpcap's format) "
                   "of one RTP stream over UDP, IPv4 and Ethernet, 8000 Hz audio in packets of one packet time each, and each key as a "
                   "telephone event (RFC 4733): one timestamp for the whole press, the marker bit on its first packet, the duration one "
                   "packet time longer in each, the end bit on the last, which is sent three times, and the volume the tones' level in "
                   "dBm0. Each packet is in the capture at the time it arrived. --seed makes the stream's SSRC, first sequence number "
                   "and first timestamp, and the network's damage, the same every time. The options below need such an output.");
    declare.value ("--rtp-codec", "NAME", "the audio's payload: " + asHelp (payloadNames()) + " (16-bit linear, payload type 96) (default pcmu)",
                   [] (CommandLineValues& v, const juce::String& option, const juce::String& text)
                   {
                       given (v, option);
                       for (const auto& p : kAudioPayloads)
                           if (text.trim().equalsIgnoreCase (juce::String (p.name.data(), p.name.size())))
                           {
                               v.render.capture.stream.audio = p.payload;
                               return;
                           }
                       usageError (option + " " + shownText (text) + " is not one of " + payloadNames());
                   });
    declare.value ("--dtmf-mode", "MODE",
                   "where the keys go: " + asHelp (modeNames())
                       + " (default rfc4733): inband, as tones in the audio; rfc4733, as events, the audio carrying silence while "
                         "a key is held, as a gateway that takes the tones out does; both, as events and as tones",
                   [] (CommandLineValues& v, const juce::String& option, const juce::String& text)
                   {
                       given (v, option);
                       for (size_t i = 0; i < kDtmfModeNames.size(); ++i)
                           if (simplified (text) == simplified (juce::String (kDtmfModeNames[i].data(), kDtmfModeNames[i].size())))
                           {
                               v.render.capture.stream.mode = (DtmfMode) i;
                               return;
                           }
                       usageError (option + " " + shownText (text) + " is not one of " + modeNames());
                   });
    declare.value ("--event-pt", "N",
                   "the events' payload type, " + asHelp (describe (kEventPayloadType)) + " (default " + std::to_string (kDefaultEventPayloadType) + ")",
                   [] (CommandLineValues& v, const juce::String& option, const juce::String& text)
                   {
                       given (v, option);
                       v.render.capture.stream.eventPayloadType = readWhole (option, text, kEventPayloadType);
                   });
    declare.value ("--event-clock", "HZ",
                   "the events' timestamp clock, a whole number of kHz, " + asHelp (describe (kEventClock))
                       + " (default the audio's 8000 Hz); another rate than the audio's is a fault some senders have",
                   [] (CommandLineValues& v, const juce::String& option, const juce::String& text)
                   {
                       given (v, option);
                       const auto hz = readWhole (option, text, kEventClock);
                       if (hz % 1000 != 0)
                           usageError (option + " " + shownText (text) + " is not a whole number of kHz");
                       v.render.capture.stream.eventClockHz = hz;
                   });
    declare.value ("--ptime", "MS", "the packet time, a whole number, " + asHelp (describe (kPtime)) + " (default " + std::to_string (kDefaultPtimeMs) + ")",
                   [] (CommandLineValues& v, const juce::String& option, const juce::String& text)
                   {
                       given (v, option);
                       v.render.capture.stream.ptimeMs = readWhole (option, text, kPtime);
                   });
    declare.value ("--source", "ADDRESS:PORT", "where the stream comes from (default " + asHelp (endpointText (kDefaultSource)) + ")",
                   [] (CommandLineValues& v, const juce::String& option, const juce::String& text)
                   {
                       given (v, option);
                       v.render.capture.addresses.source = readEndpoint (option, text);
                   });
    declare.value ("--destination", "ADDRESS:PORT",
                   "where it goes (default " + asHelp (endpointText (kDefaultDestination)) + "); both defaults are documentation addresses (RFC 5737)",
                   [] (CommandLineValues& v, const juce::String& option, const juce::String& text)
                   {
                       given (v, option);
                       v.render.capture.addresses.destination = readEndpoint (option, text);
                   });

    declare.value ("--loss", "PCT", "the share of packets the network loses, each alone, " + asHelp (describe (kPercent)),
                   [] (CommandLineValues& v, const juce::String& option, const juce::String& text)
                   {
                       given (v, option);
                       v.render.capture.damage.lossPct = readDecimal (option, text, kPercent);
                   });
    declare.value ("--loss-burst", "MEAN",
                   "with --loss: lose the packets in bursts of this mean length (a two-state Gilbert-Elliott model), " + asHelp (describe (kBurst)),
                   [] (CommandLineValues& v, const juce::String& option, const juce::String& text)
                   {
                       given (v, option);
                       v.render.capture.damage.meanBurstLength = readDecimal (option, text, kBurst);
                   });
    declare.value ("--jitter", "MS",
                   "the standard deviation of the packets' transit delay (a normal spread cut at three deviations either side), "
                       + asHelp (describe (kJitter)) + "; without --reorder a late packet holds up the ones behind it",
                   [] (CommandLineValues& v, const juce::String& option, const juce::String& text)
                   {
                       given (v, option);
                       v.render.capture.damage.jitterMs = readDecimal (option, text, kJitter);
                   });
    declare.flag ("--reorder", "with --jitter: a packet may overtake another", [] (CommandLineValues& v)
                  {
                      given (v, "--reorder");
                      v.render.capture.damage.reorder = true; });
    declare.value ("--duplicate", "PCT", "the share of packets that arrive twice, " + asHelp (describe (kPercent)),
                   [] (CommandLineValues& v, const juce::String& option, const juce::String& text)
                   {
                       given (v, option);
                       v.render.capture.damage.duplicatePct = readDecimal (option, text, kPercent);
                   });
    declare.value ("--drop-end-packets", "N",
                   "a sender's fault: the first N of each event's three end packets are never sent, " + asHelp (describe (kDroppedFinals))
                       + " (with 3 a receiver must end the event itself)",
                   [] (CommandLineValues& v, const juce::String& option, const juce::String& text)
                   {
                       given (v, option);
                       v.render.capture.stream.droppedFinalPackets = readWhole (option, text, kDroppedFinals);
                   });
    declare.flag ("--no-marker", "a sender's fault: an event's first packet goes without the marker bit", [] (CommandLineValues& v)
                  {
                      given (v, "--no-marker");
                      v.render.capture.stream.noMarker = true; });
    declare.flag ("--timestamp-jump",
                  "a sender's fault: halfway through each key the events take a new timestamp, which a receiver that follows RFC 4733 "
                  "must count as a second press",
                  [] (CommandLineValues& v)
                  {
                      given (v, "--timestamp-jump");
                      v.render.capture.stream.timestampJump = true; });
}
} // namespace velatone::render
