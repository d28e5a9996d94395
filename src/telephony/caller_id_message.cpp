#include "caller_id_message.h"

#include "spandsp_adsi.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace velatone::telephony::callerid
{
const std::array<StandardInfo, 3> kStandards { {
    { "bell202", "Bell 202 FSK (CLASS)", ADSI_STANDARD_CLASS, true, 1200.0, 2200.0, 1200.0, true, 10, 15 },
    { "v23", "ETSI V.23 FSK (CLIP)", ADSI_STANDARD_CLIP, true, 1300.0, 2100.0, 1200.0, false, 20, 50 },
    { "dtmf", "ETSI DTMF (CLIP)", ADSI_STANDARD_CLIP_DTMF, false, 0.0, 0.0, 0.0, false, 20, 0 },
} };

namespace
{

    constexpr std::array<int, 12> kDaysInMonth { 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };

    bool allDigits (std::string_view text) noexcept
    {
        return std::all_of (text.begin(), text.end(), [] (char c)
                            { return c >= '0' && c <= '9'; });
    }

    int twoDigits (std::string_view text, size_t at) noexcept { return (text[at] - '0') * 10 + (text[at + 1] - '0'); }

    /** The type codes of a message's fields, which CLASS and CLIP share. */
    constexpr std::uint8_t kDateTimeField = CLIP_DATETIME;
    constexpr std::uint8_t kNumberField = CLIP_CALLER_NUMBER;
    constexpr std::uint8_t kNameField = CLIP_CALLER_NAME;
    constexpr std::size_t kDateTimeLength = 8;

    int messageTypeOf (const Message& m) noexcept
    {
        if (m.standard == Standard::dtmf)
            return CLIP_DTMF_C_TERMINATED;
        if (m.standard == Standard::bell202)
            return m.format == Format::sdmf ? CLASS_SDMF_CALLERID : CLASS_MDMF_CALLERID;
        return CLIP_MDMF_CALLERID;
    }
} // namespace

const StandardInfo& infoOf (Standard standard) noexcept { return kStandards[(size_t) standard]; }

std::optional<Standard> standardNamed (std::string_view name) noexcept
{
    for (size_t i = 0; i < kStandards.size(); ++i)
        if (kStandards[i].optionName == name)
            return (Standard) i;
    return std::nullopt;
}

std::optional<Format> formatNamed (std::string_view name) noexcept
{
    if (name == "sdmf")
        return Format::sdmf;
    if (name == "mdmf")
        return Format::mdmf;
    return std::nullopt;
}

std::string_view nameOf (Format format) noexcept { return format == Format::sdmf ? "sdmf" : "mdmf"; }

std::optional<std::string> whyNotDateTime (std::string_view text)
{
    if (text.size() != kDateTimeLength || ! allDigits (text))
        return "the date and time must be eight digits, MMDDHHMM, not \"" + std::string (text) + "\"";
    const auto month = twoDigits (text, 0), day = twoDigits (text, 2), hour = twoDigits (text, 4), minute = twoDigits (text, 6);
    if (month < 1 || month > 12)
        return "the date and time " + std::string (text) + " has no month " + std::to_string (month) + " (MMDDHHMM)";
    if (day < 1 || day > kDaysInMonth[(size_t) month - 1])
        return "the date and time " + std::string (text) + " has no day " + std::to_string (day) + " in month " + std::to_string (month);
    if (hour > 23 || minute > 59)
        return "the date and time " + std::string (text) + " has no time " + std::string (text.substr (4, 2)) + ":" + std::string (text.substr (6, 2));
    return std::nullopt;
}

std::optional<std::string> whyNotSendable (const Message& m)
{
    const auto& info = infoOf (m.standard);
    if (m.number.empty() || ! allDigits (m.number))
        return "the caller's number must be digits 0-9, not \"" + m.number + "\"";
    if (m.number.size() > info.maxNumberDigits)
        return "the caller's number has " + std::to_string (m.number.size()) + " digits, and " + std::string (info.title) + " carries at most "
               + std::to_string (info.maxNumberDigits);
    if (! m.name.empty())
    {
        if (m.standard == Standard::dtmf)
            return std::string ("the DTMF form carries a number alone, no name");
        if (m.format == Format::sdmf)
            return std::string ("a single data message (sdmf) carries no name: give --cid-format mdmf");
        const auto printable = std::all_of (m.name.begin(), m.name.end(), [] (char c)
                                            { return c >= ' ' && c <= '~'; });
        if (! printable)
            return "the caller's name must be printable ASCII, not \"" + m.name + "\"";
        if (m.name.size() > info.maxNameCharacters)
            return "the caller's name has " + std::to_string (m.name.size()) + " characters, and " + std::string (info.title) + " carries at most "
                   + std::to_string (info.maxNameCharacters);
    }
    if (m.format == Format::sdmf && ! info.hasSdmf)
        return std::string (info.title) + " has no single data message format (sdmf)";
    if (m.standard != Standard::dtmf)
        return whyNotDateTime (m.dateTime);
    return std::nullopt;
}

std::vector<std::uint8_t> messageBytes (const Message& m)
{
    const AdsiTransmitter tx (adsi_tx_init (nullptr, infoOf (m.standard).adsiStandard));
    std::array<std::uint8_t, 256> msg {};
    const auto add = [&] (int length, std::uint8_t type, std::string_view body)
    {
        const auto added = adsi_add_field (tx.get(), msg.data(), length, type, reinterpret_cast<const std::uint8_t*> (body.data()), (int) body.size());
        // spandsp doubles a field length of 0x10 (DLE) in every standard, as
        // only J-CLIP's byte stuffing asks: a 16-character name would come out
        // one byte long and break the message. The doubled byte goes again.
        constexpr std::size_t kStuffedLength = 0x10;
        if (m.standard != Standard::dtmf && type != 0 && length > 0 && body.size() == kStuffedLength && added == length + 3 + (int) kStuffedLength)
        {
            std::copy (msg.begin() + length + 3, msg.begin() + added, msg.begin() + length + 2);
            return added - 1;
        }
        return added;
    };

    auto length = add (-1, (std::uint8_t) messageTypeOf (m), {});
    if (m.standard == Standard::dtmf)
    {
        length = add (length, CLIP_DTMF_C_CALLER_NUMBER, m.number);
    }
    else if (m.format == Format::sdmf)
    {
        // A single data message has no field types: the date and time, then the number.
        length = add (length, 0, m.dateTime);
        length = add (length, 0, m.number);
    }
    else
    {
        length = add (length, kDateTimeField, m.dateTime);
        length = add (length, kNumberField, m.number);
        if (! m.name.empty())
            length = add (length, kNameField, m.name);
    }
    if (m.standard != Standard::dtmf)
        msg[1] = (std::uint8_t) (length - 2);
    return { msg.begin(), msg.begin() + length };
}

std::uint8_t checksumOf (const std::vector<std::uint8_t>& bytes) noexcept
{
    unsigned sum = 0;
    for (const auto b : bytes)
        sum += b;
    return (std::uint8_t) ((0x100u - (sum & 0xFFu)) & 0xFFu);
}

Fields fieldsSentIn (const Message& m)
{
    Fields f;
    f.messageType = messageTypeOf (m);
    f.number = m.number;
    if (m.standard != Standard::dtmf)
        f.dateTime = m.dateTime;
    f.name = m.name;
    return f;
}

std::optional<Fields> fieldsOf (Standard standard, const std::uint8_t* bytes, int length)
{
    // adsi_next_field reads the standard from a receiver; it keeps nothing else of it.
    const AdsiReceiver rx (adsi_rx_init (nullptr, infoOf (standard).adsiStandard, nullptr, nullptr));
    Fields f;
    std::uint8_t type = 0;
    const std::uint8_t* body = nullptr;
    int bodyLength = 0;
    auto pos = adsi_next_field (rx.get(), bytes, length, 0, &type, &body, &bodyLength);
    if (pos < 0)
        return std::nullopt;
    f.messageType = type;
    const auto setOnce = [] (std::string& field, const std::uint8_t* text, int n)
    {
        if (! field.empty() || n <= 0)
            return false;
        field.assign (reinterpret_cast<const char*> (text), (size_t) n);
        return true;
    };
    while ((pos = adsi_next_field (rx.get(), bytes, length, pos, &type, &body, &bodyLength)) > 0)
    {
        bool fresh = true;
        if (standard == Standard::dtmf)
            fresh = type == CLIP_DTMF_C_CALLER_NUMBER ? setOnce (f.number, body, bodyLength) : true;
        else if (type == 0 && bodyLength >= (int) kDateTimeLength) // a single data message's one field
            fresh = setOnce (f.dateTime, body, (int) kDateTimeLength) && setOnce (f.number, body + kDateTimeLength, bodyLength - (int) kDateTimeLength);
        else if (type == kDateTimeField)
            fresh = setOnce (f.dateTime, body, bodyLength);
        else if (type == kNumberField)
            fresh = setOnce (f.number, body, bodyLength);
        else if (type == kNameField)
            fresh = setOnce (f.name, body, bodyLength);
        if (! fresh)
            return std::nullopt;
    }
    if (pos == -2)
        return std::nullopt;
    return f;
}

std::string describe (const Fields& f)
{
    char type[16];
    // The DTMF form's type is its closing letter; the FSK forms' are codes.
    if (f.messageType >= 'A' && f.messageType <= 'Z')
        std::snprintf (type, sizeof (type), "'%c'", (char) f.messageType);
    else
        std::snprintf (type, sizeof (type), "0x%02X", (unsigned) (f.messageType & 0xFF));
    std::string text = std::string ("type ") + type;
    if (! f.dateTime.empty())
        text += ", date and time " + f.dateTime;
    text += ", number " + (f.number.empty() ? std::string ("(none)") : f.number);
    if (! f.name.empty())
        text += ", name \"" + f.name + "\"";
    return text;
}

std::string differingFields (const Fields& sent, const Fields& heard)
{
    std::string names;
    const auto note = [&names] (bool differs, const char* name)
    {
        if (differs)
            names += (names.empty() ? "" : ", ") + std::string (name);
    };
    note (sent.messageType != heard.messageType, "message type");
    note (sent.dateTime != heard.dateTime, "date and time");
    note (sent.number != heard.number, "number");
    note (sent.name != heard.name, "name");
    return names;
}
} // namespace velatone::telephony::callerid
