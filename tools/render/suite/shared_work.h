#pragma once

// Files of a suite shared out to threads: each takes the next one not yet
// taken, and the calling thread works too, drawing the progress between its
// own files.

#include "progress.h"

#include <atomic>
#include <thread>
#include <vector>

namespace velatone::render::suite
{
/** Calls `work (i)` once for each i in [0, count) on `jobs` threads; `work`
    returns false to stop the rest from starting. */
template <typename Work>
void shareOut (size_t count, int jobs, Work&& work)
{
    std::atomic<size_t> next { 0 }, done { 0 };
    std::atomic<bool> stopped { false };
    auto takeNext = [&]
    {
        const auto i = next++;
        if (i >= count || stopped.load())
            return false;
        if (! work (i))
        {
            stopped = true;
            return false;
        }
        ++done;
        return true;
    };

    std::vector<std::thread> workers;
    for (int j = 1; j < jobs; ++j)
        workers.emplace_back ([&]
                              { while (takeNext()) {} });
    ProgressBar progress;
    while (takeNext())
        progress.update ((double) done / (double) count);
    for (auto& w : workers)
        w.join();
    progress.clear();
}
} // namespace velatone::render::suite
