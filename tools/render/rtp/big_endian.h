#pragma once

// Network byte order, for the headers of packets built and read here.

#include <cstdint>
#include <span>
#include <vector>

namespace velatone::render::rtp::big_endian
{
inline void put16 (std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back ((std::uint8_t) (v >> 8));
    out.push_back ((std::uint8_t) v);
}

inline void put32 (std::vector<std::uint8_t>& out, std::uint32_t v)
{
    put16 (out, v >> 16);
    put16 (out, v & 0xffff);
}

/** The caller has checked that the bytes are there. */
inline std::uint32_t get16 (std::span<const std::uint8_t> b, size_t at) { return (std::uint32_t) (b[at] << 8 | b[at + 1]); }
inline std::uint32_t get32 (std::span<const std::uint8_t> b, size_t at) { return get16 (b, at) << 16 | get16 (b, at + 2); }
} // namespace velatone::render::rtp::big_endian
