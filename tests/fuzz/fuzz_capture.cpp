// Hands arbitrary bytes to the packet-capture reader, as a .pcap file that
// anyone may pass to --verify or --evaluate: each must be read into events or
// refused with exitUsage and a message that shows no raw control character,
// never a crash, a hang or memory that grows with the input.

#include "render_options.h"
#include "rtp/stream_capture.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

namespace
{
[[noreturn]] void fail (const char* what)
{
    std::fprintf (stderr, "%s\n", what);
    std::abort();
}

/** libpcap reads files, so each input goes through one, rewritten every time
    and removed when the fuzzer ends. */
struct CaptureFile
{
    ~CaptureFile() { file.deleteFile(); }

    const juce::File file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getChildFile ("velatone-fuzz-capture-" + juce::String (::getpid()) + ".pcap");
};

const juce::File& captureFile()
{
    static const CaptureFile capture;
    return capture.file;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    using namespace velatone::render;
    if (! captureFile().replaceWithData (data, size))
        fail ("cannot write the fuzzer's capture file");
    try
    {
        const auto stream = rtp::readStreamCapture (captureFile(), rtp::kDefaultEventPayloadType);
        if (stream.rtpPackets < 0 || (std::int64_t) stream.events.size() > stream.rtpPackets)
            fail ("more events heard than packets read");
    }
    catch (const RenderError& e)
    {
        if (e.exitCode != exitUsage)
            fail ("a capture was refused with another status than exitUsage");
        for (const auto c : std::string_view (e.what()))
            if ((unsigned char) c < 0x20 || c == 0x7f)
                fail ("a message shows a control character raw");
    }
    return 0;
}
