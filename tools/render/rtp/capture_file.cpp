#include "capture_file.h"

#include "files/shown_text.h"
#include "render_options.h"

#include <pcap/pcap.h>

namespace velatone::render::rtp
{
namespace
{
    /** A stdio stream whose writes go to the pending file, for libpcap's dumper. */
    FILE* openCookie (PendingFile& file)
    {
        cookie_io_functions_t functions {};
        functions.write = [] (void* cookie, const char* data, size_t bytes) -> ssize_t
        {
            auto& target = *static_cast<PendingFile*> (cookie);
            return (ssize_t) target.write (data, (juce::int64) bytes);
        };
        return fopencookie (&file, "w", functions);
    }

    constexpr std::int64_t kMicrosPerSecond = 1000000;
} // namespace

void CaptureWriter::Closer::operator() (pcap* h) const noexcept { pcap_close (h); }
void CaptureWriter::Closer::operator() (pcap_dumper* h) const noexcept { pcap_dump_close (h); }
void CaptureReader::Closer::operator() (pcap* h) const noexcept { pcap_close (h); }

CaptureWriter::CaptureWriter (const juce::File& target, const CancelFlag* cancel)
    : file (target, cancel)
    , dead (pcap_open_dead_with_tstamp_precision (DLT_EN10MB, kSnapshotLength, PCAP_TSTAMP_PRECISION_MICRO))
{
    FILE* stream = dead != nullptr ? openCookie (file) : nullptr;
    if (stream == nullptr)
        throw RenderError (exitOutput, "cannot write the capture " + target.getFullPathName());
    dumper.reset (pcap_dump_fopen (dead.get(), stream));
    if (dumper == nullptr)
    {
        std::fclose (stream);
        throw RenderError (exitOutput, "cannot write the capture " + target.getFullPathName() + ": " + juce::String (pcap_geterr (dead.get())));
    }
}

CaptureWriter::~CaptureWriter() = default;

void CaptureWriter::write (std::int64_t micros, std::span<const std::uint8_t> frame)
{
    pcap_pkthdr header {};
    const auto at = kCaptureEpochSeconds * kMicrosPerSecond + micros;
    header.ts.tv_sec = (time_t) (at / kMicrosPerSecond);
    header.ts.tv_usec = (suseconds_t) (at % kMicrosPerSecond);
    header.caplen = header.len = (bpf_u_int32) frame.size();
    pcap_dump (reinterpret_cast<u_char*> (dumper.get()), &header, frame.data());
}

void CaptureWriter::commit()
{
    // Closing the dumper flushes the last frames into the pending file.
    const bool flushed = pcap_dump_flush (dumper.get()) == 0;
    dumper.reset();
    if (! flushed)
        throw RenderError (exitOutput, "cannot write the capture " + file.target().getFullPathName());
    file.commit();
}

//==============================================================================
CaptureReader::CaptureReader (const juce::File& f)
    : source (f)
{
    char error[PCAP_ERRBUF_SIZE] = {};
    handle.reset (pcap_open_offline_with_tstamp_precision (f.getFullPathName().toRawUTF8(), PCAP_TSTAMP_PRECISION_MICRO, error));
    if (handle == nullptr)
        fail ("not a packet capture that can be read (" + juce::String (error) + ")");
    if (const auto link = pcap_datalink (handle.get()); link != DLT_EN10MB)
    {
        const char* name = pcap_datalink_val_to_name (link);
        fail ("its link type is " + (name != nullptr ? juce::String (name) : juce::String (link)) + ", and only Ethernet captures are read");
    }
}

CaptureReader::~CaptureReader() = default;

void CaptureReader::fail (const juce::String& why) const
{
    throw RenderError (exitUsage, shownText (source.getFullPathName()) + ": " + why);
}

bool CaptureReader::next (CapturedDatagram& out)
{
    for (;;)
    {
        pcap_pkthdr* header = nullptr;
        const u_char* data = nullptr;
        const int got = pcap_next_ex (handle.get(), &header, &data);
        if (got == PCAP_ERROR_BREAK)
            return false;
        if (got != 1)
            fail ("cut short or damaged after frame " + juce::String (frames) + " (" + juce::String (pcap_geterr (handle.get())) + ")");

        ++frames;
        const auto where = "frame " + juce::String (frames) + ": ";
        if (header->caplen < header->len)
            fail (where + "only " + juce::String (header->caplen) + " of its " + juce::String (header->len) + " bytes were captured");

        const auto contents = readFrame (std::span (data, header->caplen));
        if (const auto* bad = std::get_if<BadFrame> (&contents))
            fail (where + bad->reason);
        const auto* datagram = std::get_if<Datagram> (&contents);
        if (datagram == nullptr)
            continue;

        const auto micros = (std::int64_t) header->ts.tv_sec * kMicrosPerSecond + header->ts.tv_usec;
        if (! firstMicros)
            firstMicros = micros;
        out.micros = micros - *firstMicros;
        out.frameNumber = frames;
        out.datagram = *datagram;
        return true;
    }
}
} // namespace velatone::render::rtp
