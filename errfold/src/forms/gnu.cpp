#include "forms/gnu.hpp"

#include "forms/plain_run.hpp"

namespace errfold {

namespace {

// A CR, which would break the line for some readers.
struct CrStops {
    static bool stops(unsigned char c) { return c == '\r'; }
    static std::uint64_t word_stops(std::uint64_t word) { return byte_words::has(word, '\r'); }
    static std::uint32_t lane_stops(const vector::Bytes<LineLanes::kWidth>& lanes) {
        return lanes_equal(lanes, '\r');
    }
};

} // namespace

void GnuWriter::put_text(std::string_view text) {
    char* const start = out_.room(text.size());
    char* to = start;
    for (;;) {
        const std::size_t plain = copy_plain_run<CrStops>(text, to);
        to += plain;
        text.remove_prefix(plain);
        if (text.empty()) break;
        *to++ = ' ';
        text.remove_prefix(1);
    }
    out_.commit(static_cast<std::size_t>(to - start));
}

void GnuWriter::write(const Report& report) {
    if (report.placed()) {
        put_text(report.file);
        out_.put(":");
        put_number(out_, report.line);
        if (report.column != 0) {
            out_.put(":");
            put_number(out_, report.column);
        }
        out_.put(": error:");
        if (!report.message.empty()) out_.put(" ");
        put_text(report.message);
    } else {
        out_.put("errfold: error: ");
        put_text(report.header);
    }
    for (int i = 0; i < report.continuation_count; ++i) {
        out_.put(i == 0 ? " " : " - ");
        put_text(report.continuations[i]);
    }
    out_.put("\n");
}

} // namespace errfold
