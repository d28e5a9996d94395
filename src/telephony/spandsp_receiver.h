#pragma once

#include <string>
#include <vector>

namespace velatone::telephony
{
/** What the receiver accepts as a key. The defaults are the receiver's own. */
struct DtmfReceiverOptions
{
    bool filterDialTone = false; // notch the 350/440 Hz dial tone out before listening
    int twistDb = 8;             // how much louder the row tone may be than the column tone
    int reverseTwistDb = 4;      // how much louder the column tone may be than the row tone
    int thresholdDbm0 = -42;     // the quietest tone, each of the pair, that counts
};

/** One key as the receiver reported it. */
struct HeardKey
{
    char key = '\0';
    double seconds = 0.0; // where in the audio the receiver reported it, tens of ms into its tone
};

/** A telephone exchange's DTMF receiver, listening to recorded audio. */
class SpandspDtmfReceiver
{
public:
    explicit SpandspDtmfReceiver (DtmfReceiverOptions options = {});

    /** The keys heard in `numSamples` mono samples at `sampleRate` (1.0 = full
        scale, the +3.14 dBm0 sine), in order, as "0"-"9", "*", "#", "A"-"D".
        Each call starts from an idle line. Throws std::invalid_argument for a
        sample rate that is not positive and finite. */
    std::string decode (const float* samples, int numSamples, double sampleRate) const;

    /** The same keys, each with the time the receiver reported it. */
    std::vector<HeardKey> decodeKeys (const float* samples, int numSamples, double sampleRate) const;

private:
    DtmfReceiverOptions options;
};
} // namespace velatone::telephony
