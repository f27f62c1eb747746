#include "forms/github.hpp"

#include "forms/plain_run.hpp"

#include <cstring>

namespace errfold {

namespace {

// What the toolkit encodes in a message: "%", CR and LF.
struct MessageStops {
    static bool stops(unsigned char c) { return c == '%' || c == '\r' || c == '\n'; }
    static std::uint64_t word_stops(std::uint64_t word) {
        using namespace byte_words;
        return has(word, '%') | has(word, '\r') | has(word, '\n');
    }
    static std::uint32_t lane_stops(const vector::Bytes<LineLanes::kWidth>& lanes) {
        return lanes_equal(lanes, '%') | lanes_equal(lanes, '\r') | lanes_equal(lanes, '\n');
    }
};

// In a property, also ":" and ",".
struct PropertyStops {
    static bool stops(unsigned char c) { return MessageStops::stops(c) || c == ':' || c == ','; }
    static std::uint64_t word_stops(std::uint64_t word) {
        using namespace byte_words;
        return MessageStops::word_stops(word) | has(word, ':') | has(word, ',');
    }
    static std::uint32_t lane_stops(const vector::Bytes<LineLanes::kWidth>& lanes) {
        return MessageStops::lane_stops(lanes) | lanes_equal(lanes, ':') | lanes_equal(lanes, ',');
    }
};

} // namespace

void GithubWriter::put_encoded(std::string_view text, bool property) {
    // A line grows at most threefold, and fits in the output's room at once.
    static_assert(3 * LineReader::kMaxChars <= Output::kCapacity);
    char* const start = out_.room(3 * text.size());
    char* to = start;
    while (!text.empty()) {
        const std::size_t plain = property ? copy_plain_run<PropertyStops>(text, to)
                                           : copy_plain_run<MessageStops>(text, to);
        to += plain;
        text.remove_prefix(plain);
        if (text.empty()) break;
        constexpr char kHex[] = "0123456789ABCDEF";
        const auto c = static_cast<unsigned char>(text.front());
        to[0] = '%', to[1] = kHex[c >> 4], to[2] = kHex[c & 15];
        to += 3;
        text.remove_prefix(1);
    }
    out_.commit(static_cast<std::size_t>(to - start));
}

void GithubWriter::write(const Report& report) {
    if (report.placed()) {
        out_.put("::error file=");
        put_encoded(report.file, true);
        out_.put(",line=");
        put_number(out_, report.line);
        if (report.column != 0) {
            out_.put(",col=");
            put_number(out_, report.column);
        }
        out_.put("::");
        put_encoded(report.message, false);
    } else {
        out_.put("::error::");
        put_encoded(report.header, false);
    }
    for (int i = 0; i < report.continuation_count; ++i) {
        out_.put("%0A");
        put_encoded(report.continuations[i], false);
    }
    out_.put("\n");
}

} // namespace errfold
