#include "state_reader.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace velatone::state
{
// Stricter than juce::CharPointer_UTF8::isValidString, which lets a lead byte
// be followed by bytes that are not continuation bytes.
bool isValidUtf8 (const void* data, size_t length)
{
    const auto* bytes = static_cast<const juce::uint8*> (data);
    struct Form
    {
        juce::uint8 firstLead, lastLead;
        size_t extraBytes;
        juce::uint32 leadBits, lowest;
    };
    static constexpr Form forms[] { { 0xc2, 0xdf, 1, 0x1f, 0x80 },
                                    { 0xe0, 0xef, 2, 0x0f, 0x800 },
                                    { 0xf0, 0xf4, 3, 0x07, 0x10000 } };

    for (size_t i = 0; i < length && bytes[i] != 0;)
    {
        const auto lead = bytes[i];
        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        const auto* form = std::find_if (std::begin (forms), std::end (forms),
                                         [lead] (const Form& f)
                                         { return lead >= f.firstLead && lead <= f.lastLead; });
        if (form == std::end (forms) || form->extraBytes >= length - i)
            return false; // a stray continuation byte, a lead byte no character uses, or cut short

        auto codePoint = lead & form->leadBits;
        for (size_t k = 1; k <= form->extraBytes; ++k)
        {
            if ((bytes[i + k] & 0xc0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (bytes[i + k] & 0x3fu);
        }

        const auto isSurrogate = codePoint >= 0xd800 && codePoint <= 0xdfff;
        if (codePoint < form->lowest || codePoint > 0x10ffff || isSurrogate)
            return false;
        i += form->extraBytes + 1;
    }
    return true;
}

namespace
{
    // Walks the bytes exactly as juce::ValueTree::readFromStream and
    // juce::var::readFromStream consume them, refusing anything those readers
    // would turn into a huge reservation, a deep recursion or a long string.
    // Names and texts must also be valid UTF-8: JUCE copies them unchecked, and
    // its string functions step past the end of a truncated multi-byte sequence.
    class TreeChecker
    {
    public:
        TreeChecker (const juce::uint8* d, size_t n)
            : data (d)
            , size (n)
        {
        }

        bool checkTree (int depth)
        {
            if (depth > Limits::maxDepth || ++nodes > Limits::maxNodes)
                return false;

            size_t typeLength = 0;
            if (! readString (typeLength) || typeLength == 0)
                return false;

            int numProperties = 0;
            if (! readCompressedInt (numProperties) || numProperties < 0 || numProperties > Limits::maxPropertiesPerNode)
                return false;

            for (int i = 0; i < numProperties; ++i)
            {
                size_t nameLength = 0;
                if (! readString (nameLength) || nameLength == 0 || ! checkVar (depth + 1))
                    return false;
            }

            // Each child takes at least four bytes, so a count the remaining bytes
            // cannot hold is corrupt.
            int numChildren = 0;
            if (! readCompressedInt (numChildren) || numChildren < 0 || (size_t) numChildren > remaining() / 4)
                return false;

            for (int i = 0; i < numChildren; ++i)
                if (! checkTree (depth + 1))
                    return false;

            return true;
        }

        bool atEnd() const noexcept { return pos == size; }

    private:
        enum Marker
        {
            markerInt = 1,
            markerBoolTrue = 2,
            markerBoolFalse = 3,
            markerDouble = 4,
            markerString = 5,
            markerInt64 = 6,
            markerArray = 7,
            markerBinary = 8
        };

        size_t remaining() const noexcept { return size - pos; }

        bool skip (size_t n)
        {
            if (n > remaining())
                return false;
            pos += n;
            return true;
        }

        bool readByte (juce::uint8& b)
        {
            if (remaining() < 1)
                return false;
            b = data[pos++];
            return true;
        }

        bool readCompressedInt (int& value)
        {
            juce::uint8 sizeByte = 0;
            if (! readByte (sizeByte))
                return false;
            if (sizeByte == 0)
            {
                value = 0;
                return true;
            }

            const auto numBytes = (size_t) (sizeByte & 0x7f);
            if (numBytes > 4 || numBytes > remaining())
                return false;

            juce::uint32 magnitude = 0;
            for (size_t i = 0; i < numBytes; ++i)
                magnitude |= (juce::uint32) data[pos + i] << (8 * i);
            pos += numBytes;

            if (magnitude > (juce::uint32) std::numeric_limits<int>::max())
                return false;
            value = (sizeByte & 0x80) != 0 ? -(int) magnitude : (int) magnitude;
            return true;
        }

        bool readString (size_t& length)
        {
            const auto* start = data + pos;
            const auto* end = static_cast<const juce::uint8*> (std::memchr (start, 0, std::min (remaining(), (size_t) Limits::maxStringBytes + 1)));
            if (end == nullptr)
                return false;
            length = (size_t) (end - start);
            pos += length + 1;
            return isValidUtf8 (start, length);
        }

        bool checkVar (int depth)
        {
            if (depth > Limits::maxDepth)
                return false;

            int numBytes = 0;
            if (! readCompressedInt (numBytes) || numBytes < 0 || (size_t) numBytes > remaining())
                return false;
            if (numBytes == 0)
                return true;

            juce::uint8 marker = 0;
            if (! readByte (marker))
                return false;

            const auto payload = (size_t) numBytes - 1;
            switch (marker)
            {
                case markerInt: return skip (4);
                case markerInt64:
                case markerDouble: return skip (8);
                case markerBoolTrue:
                case markerBoolFalse: return true;
                case markerString:
                {
                    const auto* text = data + pos;
                    return payload <= (size_t) Limits::maxStringBytes && skip (payload) && isValidUtf8 (text, payload);
                }
                case markerArray:
                {
                    int count = 0;
                    if (! readCompressedInt (count) || count < 0 || count > Limits::maxArrayItems || (size_t) count > remaining())
                        return false;
                    for (int i = 0; i < count; ++i)
                        if (! checkVar (depth + 1))
                            return false;
                    return true;
                }
                case markerBinary:
                default: return skip (payload);
            }
        }

        const juce::uint8* data;
        size_t size;
        size_t pos = 0;
        int nodes = 0;
    };
} // namespace

bool isWellFormedTree (const void* data, size_t sizeInBytes)
{
    if (data == nullptr || sizeInBytes == 0)
        return false;

    TreeChecker checker (static_cast<const juce::uint8*> (data), sizeInBytes);
    return checker.checkTree (0);
}

juce::ValueTree readCompressedTree (const void* data, size_t sizeInBytes)
{
    if (data == nullptr || sizeInBytes == 0)
        return {};

    juce::MemoryInputStream compressed (data, sizeInBytes, false);
    juce::GZIPDecompressorInputStream unzipper (compressed);

    // Decompress with a hard ceiling: a small bomb must not become hundreds of megabytes.
    juce::MemoryBlock plain;
    constexpr size_t chunk = 16 * 1024;
    while (! unzipper.isExhausted())
    {
        const auto before = plain.getSize();
        if (before > Limits::maxDecompressedBytes)
            return {};

        plain.setSize (before + chunk);
        const auto got = unzipper.read (static_cast<char*> (plain.getData()) + before, (int) chunk);
        if (got <= 0)
        {
            plain.setSize (before);
            break;
        }
        plain.setSize (before + (size_t) got);
    }

    if (plain.getSize() > Limits::maxDecompressedBytes || ! isWellFormedTree (plain.getData(), plain.getSize()))
        return {};

    return juce::ValueTree::readFromData (plain.getData(), plain.getSize());
}
int intProperty (const juce::ValueTree& tree, const juce::Identifier& name, int fallback)
{
    const auto& value = tree.getProperty (name);
    if (value.isVoid())
        return fallback;
    if (value.isDouble() || value.isInt64())
    {
        const auto number = (double) value;
        constexpr auto lowest = (double) std::numeric_limits<int>::min(), highest = (double) std::numeric_limits<int>::max();
        return std::isfinite (number) && number >= lowest && number <= highest ? (int) number : fallback;
    }
    return (int) value;
}
} // namespace velatone::state
