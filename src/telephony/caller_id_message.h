#pragma once

// Caller ID as the line carries it before a call is answered: the standards
// the renderer sends it in, the message each carries (built and walked with
// spandsp's ADSI helpers), and what a receiver must decode of it.
//
// Bell 202 (North America's CLASS): 1200 baud, mark 1200 Hz and space
// 2200 Hz, a single data message (date, time and number) or a multiple data
// message (date and time, number and name). ETSI's CLIP over V.23: 1200 baud,
// mark 1300 Hz and space 2100 Hz, the call set-up message with the same three
// parameters. The DTMF form: the number between 'A' and 'C' in DTMF digits.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velatone::telephony::callerid
{
enum class Standard
{
    bell202,
    v23,
    dtmf,
};

enum class Format
{
    sdmf, // single data message: date, time and number, no name
    mdmf, // multiple data message: each field with its type and length
};

/** What each standard sends, in the order of Standard. */
struct StandardInfo
{
    std::string_view optionName; // as --cid-standard takes it
    std::string_view title;
    int adsiStandard; // spandsp's ADSI_STANDARD_...
    bool isFsk;
    double markHz, spaceHz, baud; // the FSK's, 0 for DTMF
    bool hasSdmf;                 // the single data message format exists
    size_t maxNumberDigits, maxNameCharacters;
};

/** The number and name lengths are the longest the message formats' usual
    displays are made for: 10 digits and 15 characters in North America's
    CLASS, 20 and 50 in ETSI's CLIP. */
extern const std::array<StandardInfo, 3> kStandards;

const StandardInfo& infoOf (Standard standard) noexcept;
std::optional<Standard> standardNamed (std::string_view name) noexcept;
std::optional<Format> formatNamed (std::string_view name) noexcept;
std::string_view nameOf (Format format) noexcept;

/** The date and time that renders carry unless asked for another: a fixed
    one, so that a render is the same every time. */
inline constexpr std::string_view kDefaultDateTime = "01011200";

/** One caller ID message to send. */
struct Message
{
    Standard standard = Standard::bell202;
    Format format = Format::mdmf;
    std::string number;
    std::string name;                          // empty for none
    std::string dateTime { kDefaultDateTime }; // MMDDHHMM; not sent in the DTMF form
};

/** Why `message` cannot be sent, as a sentence for the user, or nullopt when
    it can: the number must be digits within its standard's length, the name
    printable ASCII within its length, only in a multiple data message and
    never in the DTMF form, the date and time a real MMDDHHMM. */
std::optional<std::string> whyNotSendable (const Message& message);

/** Why `text` is not a date and time as MMDDHHMM (a month's days, 00-23
    hours, 00-59 minutes), or nullopt. */
std::optional<std::string> whyNotDateTime (std::string_view text);

/** The message's bytes as spandsp's ADSI transmitter takes them: for FSK its
    type, length and fields (the checksum is the transmitter's), for DTMF its
    digits and letters. */
std::vector<std::uint8_t> messageBytes (const Message& message);

/** The checksum that ends an FSK message: the two's complement of the sum of
    its bytes. */
std::uint8_t checksumOf (const std::vector<std::uint8_t>& bytes) noexcept;

/** What a receiver decoded: the message's type (for DTMF its closing
    letter) and its fields, empty where the message has none. */
struct Fields
{
    int messageType = -1;
    std::string dateTime, number, name;

    bool operator== (const Fields&) const = default;
};

/** What a receiver must decode of `message`. */
Fields fieldsSentIn (const Message& message);

/** The fields of a received message as spandsp walks it (adsi_next_field);
    nullopt for a message whose structure is broken or that holds a field
    twice. */
std::optional<Fields> fieldsOf (Standard standard, const std::uint8_t* bytes, int length);

/** "type 0x80, date and time 01011200, number 5550199, name ..." */
std::string describe (const Fields& fields);

/** The fields in which `heard` differs from `sent`, by name ("number, name"),
    empty when it decoded the message. */
std::string differingFields (const Fields& sent, const Fields& heard);
} // namespace velatone::telephony::callerid
