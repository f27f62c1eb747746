/*
 * Writes each report as one GitHub Actions ::error workflow command, with its file and text
 * percent-encoded. MessageStops and PropertyStops each state one set of bytes three ways: byte by
 * byte, eight bytes per word, and per vector of lanes. copy_plain_run uses them to copy the bytes
 * outside that set in bulk. put_encoded then writes each stopping byte as %XX and goes on, and
 * write lays out the whole command in a Cursor sized by kLongestCommand.
 */
#include "forms/github.hpp"

#include "forms/plain_run.hpp"

#include <cstring>

namespace errfold {

namespace {

// What the toolkit encodes in a message: "%", CR and LF.
struct MessageStops {
    static constexpr std::size_t kStep = 64;
    static bool stops(unsigned char c) { return c == '%' || c == '\r' || c == '\n'; }
    // The word test and the lane test must flag exactly the bytes that stops() flags.
    static std::uint64_t word_stops(std::uint64_t word) {
        using namespace byte_words;
        return has(word, '%') | has(word, '\r') | has(word, '\n');
    }
    static Lanes lanes_hit(const Lanes& lanes) {
        return lanes_equal(lanes, '%') | lanes_equal(lanes, '\r') | lanes_equal(lanes, '\n');
    }
    static std::uint32_t lane_stops(const Lanes& lanes) { return lanes_set(lanes_hit(lanes)); }
};

// In a property, also ":" and ",".
struct PropertyStops {
    static constexpr std::size_t kStep = 64;
    static bool stops(unsigned char c) { return MessageStops::stops(c) || c == ':' || c == ','; }
    static std::uint64_t word_stops(std::uint64_t word) {
        using namespace byte_words;
        return MessageStops::word_stops(word) | has(word, ':') | has(word, ',');
    }
    static std::uint32_t lane_stops(const Lanes& lanes) {
        return lanes_set(MessageStops::lanes_hit(lanes) | lanes_equal(lanes, ':') |
                         lanes_equal(lanes, ','));
    }
};

// The longest command a report makes: each part may grow threefold.
constexpr std::size_t kLongestCommand =
    3 * (3 * LineReader::kMaxChars) + 2 * Cursor::kLongestNumber + 64;
// Keeps a command made of the longest lines, with every byte encoded as three, within what one
// Cursor may hold.
static_assert(kLongestCommand <= Output::kCapacity);

// `text` with "%", CR and LF as %25, %0D and %0A, and in a property also
// ":" and "," as %3A and %2C.
template <StopSet Stops> void put_encoded(Cursor& command, std::string_view text) {
    for (;;) {
        const std::size_t plain = copy_plain_run<Stops>(text, command.at());
        command.advance(plain);
        text.remove_prefix(plain);
        // The loop ends only here: a plain run stops either at the text's end or at a byte that
        // needs encoding.
        if (text.empty()) return;
        static constexpr char kHex[] = "0123456789ABCDEF";
        const auto c = static_cast<unsigned char>(text.front());
        // For example, ':' (0x3A) in a property becomes '%', kHex[3], kHex[10], so "a:b" is
        // written as "a%3Ab".
        const char encoded[] = {'%', kHex[c >> 4], kHex[c & 15]};
        command.put({encoded, sizeof encoded});
        text.remove_prefix(1);
    }
}

} // namespace

void GithubWriter::write(const Report& report) {
    Cursor command(out_, kLongestCommand);
    if (report.placed()) {
        command.put("::error file=");
        put_encoded<PropertyStops>(command, report.file);
        command.put(",line=");
        command.put_number(report.line);
        // A column of 0 means none, so the col property is left out, as in "::error
        // file=a.c,line=7::msg".
        if (report.column != 0) {
            command.put(",col=");
            command.put_number(report.column);
        }
        command.put("::");
        put_encoded<MessageStops>(command, report.message);
    } else {
        command.put("::error::");
        put_encoded<MessageStops>(command, report.header);
    }
    // Continuations are joined by %0A, the encoded LF, so that they stay inside the one command's
    // message.
    for (int i = 0; i < report.continuation_count; ++i) {
        command.put("%0A");
        put_encoded<MessageStops>(command, report.continuations[i]);
    }
    // Only the end of the command is a raw newline; any LF in the text was encoded above.
    command.put("\n");
    command.commit();
}

} // namespace errfold
