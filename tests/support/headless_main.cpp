// The tests' entry point: Google Test's own, run with no X display. The
// widget and editor tests draw into images and need none; but with DISPLAY
// unset, JUCE connects to ":0.0", where another program's virtual display (an
// end-to-end test's, started at the same moment by a parallel ctest) may be
// and may go mid-test, ending this process with an X I/O error. A display
// reached only by a socket no server opens keeps every run the same: headless.

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// "unix:" allows the local socket alone, so nothing is tried over TCP either.
constexpr const char* kNoDisplay = "unix:65535";
} // namespace

int main (int argc, char** argv)
{
    if (const auto* display = std::getenv ("DISPLAY"); display == nullptr || *display == '\0')
        ::setenv ("DISPLAY", kNoDisplay, 1);
    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
