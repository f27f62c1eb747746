#pragma once

#include "forms/output.hpp"
#include "forms/plain_run.hpp"
#include "forms/whole_report.hpp"

#include <cstddef>
#include <string_view>

namespace errfold {

// Text in a JSON string grows at most this much: a control character
// becomes \u00XX.
inline constexpr std::size_t kJsonGrowth = 6;

// Writes `text` at `to` as the inside of a JSON string (no quotes) in valid
// UTF-8, and returns the count written, at most kJsonGrowth * text.size().
// Valid UTF-8 passes as it came; a byte that does not belong to a valid
// UTF-8 sequence is read as Windows-1250, the code page of the consoles the
// reporting tools came from, as the WHATWG Encoding Standard decodes it.
// `text` may be read, and `to` written, up to kRunOverreach bytes past the
// end.
std::size_t escape_json(std::string_view text, char* to);

// `text` as a whole JSON string, quotes included, with room for
// kJsonGrowth * text.size() + 2 bytes.
void put_json_string(Cursor& cursor, std::string_view text);

// The most a report's message takes as a JSON string.
inline constexpr std::size_t kLongestJsonMessage =
    kJsonGrowth * 3 * (LineReader::kMaxChars + 2) + 2;
static_assert(kLongestJsonMessage <= Output::kCapacity);

// A report's message as a JSON string at `to`, quotes included; returns the
// count written, at most kLongestJsonMessage. The message is the header's
// words after the place (the whole header when it has no place, or no
// words), then each continuation line, with `separator` (as it stands in
// JSON) before each. The lines may be read up to kRunOverreach bytes past
// their end, and up to that many bytes past the count may be written.
std::size_t json_message(const Report& report, std::string_view separator, char* to);

} // namespace errfold
