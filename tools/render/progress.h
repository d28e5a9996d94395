#pragma once

#include <chrono>
#include <cstdio>

namespace velatone::render
{
/** A progress bar on standard error. It stays silent unless standard error is a
    terminal and the render has already taken a second, so that short renders
    and scripts see nothing. */
class ProgressBar
{
public:
    ProgressBar();
    ~ProgressBar();

    void update (double fraction);

private:
    using Clock = std::chrono::steady_clock;

    bool enabled = false;
    bool shown = false;
    Clock::time_point started;
    Clock::time_point lastDrawn;
};
} // namespace velatone::render
