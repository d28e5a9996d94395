#include "state_reader.h"

namespace velatone::state
{
namespace
{
    // Walks the bytes exactly as juce::ValueTree::readFromStream and
    // juce::var::readFromStream consume them, refusing anything those readers
    // would turn into a huge reservation, a deep recursion or a long string.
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
            return true;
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
                case markerString: return payload <= (size_t) Limits::maxStringBytes && skip (payload);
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
} // namespace velatone::state
