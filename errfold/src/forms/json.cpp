/*
 * Escapes text into the body of a JSON string and builds a report's quoted message. escape_json
 * copies runs that need nothing through copy_plain_run and escapes quotes, backslashes and control
 * characters. It keeps valid UTF-8 sequences as they are, and reads any other byte from 0x80 on as
 * Windows-1250, which it re-encodes as UTF-8, so every output is valid UTF-8. put_json_string and
 * json_message wrap the result in quotes.
 */
#include "forms/json.hpp"

#include "forms/plain_run.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace errfold {

namespace {

// Windows-1250's bytes 0x80 to 0xFF; the five it leaves undefined are the
// control characters of the same value.
constexpr char16_t kWindows1250[128] = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179, // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, // 98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7, // A0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, // A8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, // B0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7, // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9, // F8
};

// The length of the valid UTF-8 sequence that starts at `at`, or 0.
std::size_t utf8_length(const unsigned char* at, const unsigned char* end) {
    // The lead byte fixes the length and, for some leads, narrows the range of the second byte;
    // 0x80 to 0xC1 and 0xF5 and up are never leads.
    const unsigned char lead = at[0];
    std::size_t length = 0;
    // The second byte's range.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;  // no overlong forms
        if (lead == 0xED) high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;  // no overlong forms
        if (lead == 0xF4) high = 0x8F; // nothing past U+10FFFF
    } else {
        return 0;
    }
    // A sequence cut short by `end` is invalid too: E2 82 as the last two bytes gives 0.
    if (static_cast<std::size_t>(end - at) < length || at[1] < low || at[1] > high) return 0;
    // Bytes past the second need only be continuation bytes (10xxxxxx). The range of the second
    // byte has already ruled out overlong and surrogate forms: E0 80 80 fails because 0x80 is
    // below 0xA0.
    for (std::size_t i = 2; i < length; ++i)
        if ((at[i] & 0xC0) != 0x80) return 0;
    return length;
}

// What JSON cannot hold as it is: control characters, quotes and
// backslashes; and bytes from 0x80 on, which must be checked for valid UTF-8.
struct JsonStops {
    static constexpr std::size_t kStep = 32;
    static bool stops(unsigned char c) { return c < 0x20 || c >= 0x80 || c == '"' || c == '\\'; }
    static std::uint64_t word_stops(std::uint64_t word) {
        using namespace byte_words;
        return has_high(word) | has_below(word, 0x20) | has(word, '"') | has(word, '\\');
    }
    static std::uint32_t lane_stops(const Lanes& lanes) {
        constexpr auto kWidth = LineLanes::kWidth;
        // A lane masked with 0xE0 is 0 exactly when the byte is below 0x20, and a lane masked with
        // 0x80 equals 0x80 from 0x80 on, matching stops().
        return lanes_set(lanes_equal(lanes & vector::splat<kWidth>('\xE0'), 0) |
                         lanes_equal(lanes & vector::splat<kWidth>('\x80'), '\x80') |
                         lanes_equal(lanes, '"') | lanes_equal(lanes, '\\'));
    }
};

} // namespace

std::size_t escape_json(std::string_view text, char* to) {
    static constexpr char kHex[] = "0123456789abcdef";
    char* const start = to;
    while (!text.empty()) {
        const std::size_t plain = copy_plain_run<JsonStops>(text, to);
        to += plain;
        text.remove_prefix(plain);
        if (text.empty()) break;
        const auto* const at = reinterpret_cast<const unsigned char*>(text.data());
        const unsigned char c = *at;
        std::size_t taken = 1;
        // Below 0x80, only a quote, a backslash or a control character stops a run, and each is
        // written as a backslash escape.
        if (c < 0x80) {
            *to++ = '\\';
            switch (c) {
            case '"':
                *to++ = '"';
                break;
            case '\\':
                *to++ = '\\';
                break;
            case '\n':
                *to++ = 'n';
                break;
            case '\r':
                *to++ = 'r';
                break;
            case '\t':
                *to++ = 't';
                break;
            default:
                to[0] = 'u', to[1] = '0', to[2] = '0', to[3] = kHex[c >> 4], to[4] = kHex[c & 15];
                to += 5;
            }
        } else if (const std::size_t length = utf8_length(at, at + text.size()); length != 0) {
            std::memcpy(to, at, length);
            to += length;
            taken = length;
        } else {
            const char16_t point = kWindows1250[c - 0x80];
            // A point below 0x800 takes two bytes and any other takes three: 0x100 gives C4 80 and
            // 0x2000 gives E2 80 80. A char16_t never needs four.
            if (point < 0x800) {
                *to++ = static_cast<char>(0xC0 | (point >> 6));
            } else {
                *to++ = static_cast<char>(0xE0 | (point >> 12));
                *to++ = static_cast<char>(0x80 | ((point >> 6) & 0x3F));
            }
            *to++ = static_cast<char>(0x80 | (point & 0x3F));
        }
        text.remove_prefix(taken);
    }
    return static_cast<std::size_t>(to - start);
}

void put_json_string(Cursor& cursor, std::string_view text) {
    cursor.put("\"");
    // The escaped text goes straight into the cursor's buffer, and the cursor then moves past it,
    // with no copy in between.
    cursor.advance(escape_json(text, cursor.at()));
    cursor.put("\"");
}

} // namespace errfold

namespace errfold {

std::size_t json_message(const Report& report, std::string_view separator, char* to) {
    // A placed report with a message uses that message; any other report uses its whole header.
    const std::string_view words =
        report.placed() && !report.message.empty() ? report.message : report.header;
    char* at = to;
    *at++ = '"';
    at += escape_json(words, at);
    for (int i = 0; i < report.continuation_count; ++i) {
        at = std::copy(separator.begin(), separator.end(), at);
        at += escape_json(report.continuations[i], at);
    }
    *at++ = '"';
    // The length counts both quotes, so it is 2 for empty words with no continuations.
    return static_cast<std::size_t>(at - to);
}

} // namespace errfold
