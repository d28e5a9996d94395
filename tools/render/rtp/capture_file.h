#pragma once

// Packet capture files (the classic pcap format, through libpcap): written
// whole or not at all, and read one frame at a time, so that a capture of any
// length is read in the memory of one packet.

#include "udp_frame.h"

#include "files/pending_file.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>

struct pcap;
struct pcap_dumper;

namespace velatone::render::rtp
{
/** When a written capture starts: a fixed moment rather than the clock's, so
    that a render writes the same capture every time (2026-01-01 00:00:00 UTC). */
inline constexpr std::int64_t kCaptureEpochSeconds = 1767225600;

/** The frames' snapshot length: all of every frame. */
inline constexpr int kSnapshotLength = 65535;

/** A capture of Ethernet frames, written to a temporary file beside the target
    and moved into place by commit(). Throws RenderError (exitOutput) when it
    cannot write. */
class CaptureWriter
{
public:
    explicit CaptureWriter (const juce::File& target, const CancelFlag* cancel = nullptr);
    ~CaptureWriter();

    /** One frame, `micros` after the capture's start. */
    void write (std::int64_t micros, std::span<const std::uint8_t> frame);
    void commit();

private:
    struct Closer
    {
        void operator() (pcap* handle) const noexcept;
        void operator() (pcap_dumper* handle) const noexcept;
    };

    PendingFile file;
    std::unique_ptr<pcap, Closer> dead;
    std::unique_ptr<pcap_dumper, Closer> dumper; // owns the FILE that writes into `file`
};

/** A UDP datagram read from a capture, with its time from the capture's first packet. */
struct CapturedDatagram
{
    std::int64_t micros = 0;
    std::int64_t frameNumber = 0; // counted from 1, as capture tools count
    Datagram datagram;
};

/** Reads a capture's UDP datagrams in order. Throws RenderError (exitUsage)
    naming the file, and the frame where there is one, for anything that is
    not a readable Ethernet capture: a file cut short, a frame longer than the
    file or cut by the snapshot length, another link type, IPv6, fragments, a
    length that lies. */
class CaptureReader
{
public:
    explicit CaptureReader (const juce::File& file);
    ~CaptureReader();

    /** The next UDP datagram, valid until the next call; false at the end. */
    bool next (CapturedDatagram& out);

    std::int64_t framesRead() const noexcept { return frames; }

private:
    struct Closer
    {
        void operator() (pcap* handle) const noexcept;
    };

    [[noreturn]] void fail (const juce::String& why) const;

    juce::File source;
    std::unique_ptr<pcap, Closer> handle;
    std::int64_t frames = 0;
    std::optional<std::int64_t> firstMicros;
};
} // namespace velatone::render::rtp
