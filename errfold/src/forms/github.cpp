#include "forms/github.hpp"

#include "forms/byte_words.hpp"

#include <cstring>


namespace errfold {

void GithubWriter::put_encoded(std::string_view text, bool property) {
    // Encoded in pieces of at most kPiece bytes, each of which grows at most
    // threefold, so that each fits in the room the output gives at once.
    constexpr std::size_t kPiece = 4096;
    while (!text.empty()) {
        const std::size_t take = text.size() < kPiece ? text.size() : kPiece;
        char* const start = out_.room(3 * take);
        char* to = start;
        for (std::size_t at = 0; at < take; ++at) {
            if (take - at >= 8) {
                using namespace byte_words;
                const std::uint64_t word = load(text.data() + at);
                if ((has(word, '%') | has(word, '\r') | has(word, '\n') |
                     (property ? has(word, ':') | has(word, ',') : 0)) == 0) {
                    std::memcpy(to, text.data() + at, 8);
                    to += 8, at += 7;
                    continue;
                }
            }
            const char c = text[at];
            const char* code = nullptr;
            switch (c) {
            case '%': code = "%25"; break;
            case '\r': code = "%0D"; break;
            case '\n': code = "%0A"; break;
            case ':': code = property ? "%3A" : nullptr; break;
            case ',': code = property ? "%2C" : nullptr; break;
            default: break;
            }
            if (code == nullptr) {
                *to++ = c;
            } else {
                to[0] = code[0], to[1] = code[1], to[2] = code[2];
                to += 3;
            }
        }
        out_.commit(static_cast<std::size_t>(to - start));
        text.remove_prefix(take);
    }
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
