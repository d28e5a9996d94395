// Hands arbitrary bytes to the reader of the user's preset files. Whatever the
// bytes, the reader must end with a sound or with the reason it has none; a
// sound must hold every parameter a preset holds, each within its range and
// nothing else; and that sound, written and read again, must come back whole
// with nothing skipped: what the editor saves from a preset it loaded always
// loads again.

#include "programs/preset.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

namespace
{
void check (bool condition)
{
    if (! condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    using namespace velatone;
    if (size > presets::kMaxFileBytes)
        return 0; // the folder refuses such a file before it reads it

    const auto reading = presets::fromText (std::string_view (reinterpret_cast<const char*> (data), size));
    check (reading.sound.has_value() != reading.problem.isNotEmpty());
    check (reading.skipped.size() <= presets::kMaxListedSkips + 2); // and the version's line, and the count
    if (! reading.sound)
        return 0;

    for (size_t i = 0; i < params::kTable.size(); ++i)
    {
        const auto& row = params::kTable[i];
        const auto& value = reading.sound->values[i];
        check (value.has_value() == presets::holds (row.id));
        if (value)
            check (std::isfinite (*value) && *value >= row.min && *value <= row.max);
    }

    const auto again = presets::fromText (presets::toText (*reading.sound).toStdString());
    check (again.sound && again.skipped.isEmpty() && *again.sound == *reading.sound);
    return 0;
}
