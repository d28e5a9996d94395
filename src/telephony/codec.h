#pragma once

#include <memory>

namespace velatone::telephony
{
/** The rate every telephone codec here runs at. */
inline constexpr double kLineSampleRate = 8000.0;

/** The speech codecs a call can pass through. */
enum class Codec
{
    none,
    pcmu,    // G.711 mu-law
    pcma,    // G.711 A-law
    g726_32, // G.726 ADPCM at 32 kbit/s
    gsm      // GSM 06.10 full rate
};

/** Samples (at 8 kHz) by which the codec's output trails its input: the frame
    that a frame-based codec must gather before it can code it. */
int codecLatencySamples (Codec codec);

//==============================================================================
/** One channel through one codec: an encoder and the decoder that hears it,
    on 8 kHz float samples (1.0 = full scale, clipped to 16 bits on the way in).

    Everything is allocated by prepare(); process() and reset() neither allocate,
    lock nor wait, so they may run on the audio thread. The output trails the
    input by latencySamples(), whatever the block sizes.
*/
class CodecChannel
{
public:
    CodecChannel();
    ~CodecChannel();
    CodecChannel (CodecChannel&&) noexcept;
    CodecChannel& operator= (CodecChannel&&) noexcept;

    /** Sets up the encoder and decoder for `codec`, idle. */
    void prepare (Codec codec);

    /** Returns the channel to the idle state prepare() left it in. */
    void reset() noexcept;

    /** Codes and decodes `numSamples` samples; `out` may be `in`. Non-finite
        input is heard as silence. With no codec the samples pass unchanged. */
    void process (const float* in, float* out, int numSamples) noexcept;

    Codec codec() const noexcept { return current; }
    int latencySamples() const noexcept { return codecLatencySamples (current); }

private:
    struct Coder;
    std::unique_ptr<Coder> coder;
    Codec current = Codec::none;
};
} // namespace velatone::telephony
