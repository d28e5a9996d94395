// Hands arbitrary bytes to the suite's manifest reader, as a manifest.json that
// anyone may have left in a suite's folder: each must be refused as no
// manifest, with a message that holds no raw control character, or read into
// rows that the writer writes back as the same rows. The folder holds what
// the seeds name: a WAV file, a link out of the folder and a FIFO.

#include "render_options.h"
#include "suite/manifest.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

namespace
{
using namespace velatone::render;

/** The suite's folder, removed when the fuzzer ends. */
struct SuiteFolder
{
    SuiteFolder()
    {
        const auto none = folder.getChildFile ("none");
        none.createDirectory();
        none.getChildFile ("reference.wav").create();
        ::symlink ("/etc/hostname", none.getChildFile ("outside.wav").getFullPathName().toRawUTF8());
        ::mkfifo (none.getChildFile ("fifo.wav").getFullPathName().toRawUTF8(), 0600);
    }
    ~SuiteFolder() { folder.deleteRecursively(); }

    SuiteFolder (const SuiteFolder&) = delete;
    SuiteFolder& operator= (const SuiteFolder&) = delete;

    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("velatone-fuzz-manifest-" + juce::String (::getpid()));
};

const SuiteFolder* suiteFolder = nullptr;

[[noreturn]] void fail (const char* what)
{
    std::fprintf (stderr, "%s\n", what);
    std::abort();
}

bool sameRows (const suite::Manifest& a, const suite::Manifest& b)
{
    if (a.suite != b.suite || a.files.size() != b.files.size())
        return false;
    for (size_t i = 0; i < a.files.size(); ++i)
    {
        const auto &x = a.files[i], &y = b.files[i];
        // JUCE writes a double with 15 to 18 digits, not always every bit of it.
        const auto sameValue = std::abs (x.value - y.value) <= 1.0e-12 * std::max (1.0, std::abs (x.value));
        if (x.file != y.file || x.property != y.property || ! sameValue || x.unit != y.unit || x.codec != y.codec || x.digits != y.digits
            || x.verdict != y.verdict || x.heardIfAccepted != y.heardIfAccepted || x.heardIfRejected != y.heardIfRejected || x.options != y.options)
            return false;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    static const SuiteFolder folder;
    suiteFolder = &folder;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const std::string_view json (reinterpret_cast<const char*> (data), size);
    try
    {
        const auto manifest = suite::parseManifest (json, suiteFolder->folder);
        const auto written = suite::toJson (manifest).toStdString();
        if (! sameRows (manifest, suite::parseManifest (written, suiteFolder->folder)))
            fail ("a manifest that was read is written back as other rows");
    }
    catch (const RenderError& e)
    {
        if (e.exitCode != exitInput)
            fail ("a manifest was refused with another status than exitInput");
        for (const auto c : std::string_view (e.what()))
            if ((unsigned char) c < 0x20 || c == 0x7f)
                fail ("a message shows a control character raw");
    }
    return 0;
}
