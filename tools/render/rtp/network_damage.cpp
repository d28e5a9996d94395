#include "network_damage.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace velatone::render::rtp
{
namespace
{
    /** Decides which packets are lost, one after another. */
    class LossModel
    {
    public:
        LossModel (const NetworkDamage& damage, juce::Random& r)
            : random (r)
            , loss (std::clamp (damage.lossPct, 0.0, kMaxLossPct) / 100.0)
        {
            if (damage.meanBurstLength && loss > 0.0 && loss < 1.0)
            {
                // A burst ends with probability 1/mean at each packet; bursts start
                // often enough that the bad state holds `loss` of the time.
                leaveBad = 1.0 / std::clamp (*damage.meanBurstLength, kMinBurstLength, kMaxBurstLength);
                enterBad = std::min (1.0, leaveBad * loss / (1.0 - loss));
                bursty = true;
            }
        }

        bool nextLost()
        {
            if (! bursty)
                return loss > 0.0 && random.nextDouble() < loss;
            bad = bad ? random.nextDouble() >= leaveBad : random.nextDouble() < enterBad;
            return bad;
        }

    private:
        juce::Random& random;
        double loss;
        bool bursty = false;
        double enterBad = 0.0, leaveBad = 1.0;
        bool bad = false;
    };

    /** A standard normal draw (Box-Muller), from the seeded source alone so
        that every machine draws the same. */
    double normal (juce::Random& random)
    {
        const double u1 = 1.0 - random.nextDouble(); // in (0, 1]
        const double u2 = random.nextDouble();
        return std::sqrt (-2.0 * std::log (u1)) * std::cos (juce::MathConstants<double>::twoPi * u2);
    }

    /** The transit delay beyond the path's own: a normal spread around three
        deviations, cut at zero and at six, so that no packet arrives before it
        was sent and the mean delay is the same whatever the spread. */
    std::int64_t delayMicros (juce::Random& random, double jitterMs)
    {
        if (jitterMs <= 0.0)
            return 0;
        constexpr double kDeviations = 3.0;
        const double z = std::clamp (normal (random), -kDeviations, kDeviations);
        return std::llround ((kDeviations + z) * std::min (jitterMs, kMaxJitterMs) * 1000.0);
    }
} // namespace

std::vector<ArrivedPacket> applyDamage (std::vector<SentPacket> sent, const NetworkDamage& damage, std::int64_t seed)
{
    juce::Random random (seed);
    LossModel loss (damage, random);
    const double duplicate = std::clamp (damage.duplicatePct, 0.0, kMaxDuplicatePct) / 100.0;

    std::vector<ArrivedPacket> arrived;
    arrived.reserve (sent.size());
    for (auto& s : sent)
    {
        if (loss.nextLost())
            continue;
        const bool twice = duplicate > 0.0 && random.nextDouble() < duplicate;
        if (twice)
            arrived.push_back ({ s.sendMicros + delayMicros (random, damage.jitterMs), s.packet, s.origin });
        arrived.push_back ({ s.sendMicros + delayMicros (random, damage.jitterMs), std::move (s.packet), s.origin });
    }

    if (damage.reorder)
    {
        // Packets that arrive in the same microsecond keep the order they were sent in.
        std::vector<size_t> order (arrived.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::sort (order.begin(), order.end(), [&arrived] (size_t a, size_t b)
                   { return std::tie (arrived[a].arrivalMicros, a) < std::tie (arrived[b].arrivalMicros, b); });
        std::vector<ArrivedPacket> sorted;
        sorted.reserve (arrived.size());
        for (const auto i : order)
            sorted.push_back (std::move (arrived[i]));
        arrived = std::move (sorted);
    }
    else
    {
        // In order, a packet that is late holds up the ones that follow it.
        for (size_t i = 1; i < arrived.size(); ++i)
            arrived[i].arrivalMicros = std::max (arrived[i].arrivalMicros, arrived[i - 1].arrivalMicros);
    }
    return arrived;
}
} // namespace velatone::render::rtp
