#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <optional>
#include <string_view>

namespace velatone::render
{
/** How the samples of an audio file are coded. */
enum class Encoding
{
    pcm16,
    pcm24,
    float32,
    ulaw, // G.711 mu-law
    alaw, // G.711 A-law
    gsm,  // GSM 06.10 full rate
};

/** What wraps the samples: a WAV header, nothing at all, or a packet capture
    of the RTP stream of a call (the encoding is then the stream's, --rtp-codec). */
enum class Container
{
    wav,
    raw,
    pcap,
};

struct OutputFormat
{
    Container container = Container::wav;
    Encoding encoding = Encoding::pcm16;
};

/** The rate and channel count that telephone servers play, and the only ones a
    headerless file or GSM 06.10 can hold. */
inline constexpr double kTelephoneSampleRate = 8000.0;
inline constexpr int kTelephoneChannels = 1;

/** The extension that names a packet capture. */
inline constexpr const char* kCaptureExtension = ".pcap";

inline constexpr double kDefaultSampleRate = 48000.0;
inline constexpr int kDefaultChannels = 2;

struct EncodingInfo
{
    Encoding encoding;
    std::string_view name;         // as --encoding takes it
    std::string_view description;  // for messages
    bool telephony;                // made for telephone lines: 8000 Hz mono unless asked otherwise
    std::string_view rawExtension; // the file extension of its headerless form; empty when it has none
    int bytesPerBlock;             // the coded size of one block of blockFrames frames of one channel
    int blockFrames;
};

inline constexpr std::array<EncodingInfo, 6> kEncodings { {
    { Encoding::pcm16, "pcm16", "16-bit PCM", false, ".sln", 2, 1 },
    { Encoding::pcm24, "pcm24", "24-bit PCM", false, {}, 3, 1 },
    { Encoding::float32, "float", "32-bit floating point", false, {}, 4, 1 },
    { Encoding::ulaw, "ulaw", "mu-law", true, ".ulaw", 1, 1 },
    { Encoding::alaw, "alaw", "A-law", true, ".alaw", 1, 1 },
    { Encoding::gsm, "gsm", "GSM 06.10", true, ".gsm", 65, 320 }, // a WAV file's two 160-sample frames in 65 bytes
} };

const EncodingInfo& infoOf (Encoding encoding);

/** The output options as the user gave them; anything not given is empty. */
struct OutputRequest
{
    juce::File file;                    // none when there is no audio file to write
    std::optional<Container> container; // --format
    std::optional<Encoding> encoding;   // --encoding
    std::optional<Encoding> bitsAsked;  // --bits, as the encoding it stands for
    std::optional<double> sampleRate;   // --sample-rate
    std::optional<int> numChannels;     // --channels
};

/** What the render and the audio file will be. */
struct OutputPlan
{
    OutputFormat format;
    double sampleRate = kDefaultSampleRate;
    int numChannels = kDefaultChannels;
    juce::String notice; // a line for standard error when telephone defaults were chosen, else empty
};

/** Settles the file's container and encoding, the render's rate and channels,
    from the options and the file's extension. Throws RenderError (exitUsage)
    for options that contradict each other or that the format cannot hold. */
OutputPlan planOutput (const OutputRequest& request);
} // namespace velatone::render
