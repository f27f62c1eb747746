/*
 * Writes each report as one compiler-style line. Its text is copied through copy_plain_run in runs
 * that stop only at a CR, and each CR becomes a blank.
 */
#include "forms/gnu.hpp"

#include "forms/plain_run.hpp"

namespace errfold {

namespace {

// A CR, which would break the line for some readers.
struct CrStops {
    static constexpr std::size_t kStep = 64;
    static bool stops(unsigned char c) { return c == '\r'; }
    static std::uint64_t word_stops(std::uint64_t word) { return byte_words::has(word, '\r'); }
    static std::uint32_t lane_stops(const Lanes& lanes) {
        // One compare of the lanes against a splat of CR gives the bits directly.
        return LineLanes::equal_bits(lanes, vector::splat<LineLanes::kWidth>('\r'));
    }
};

// The longest line a report makes.
constexpr std::size_t kLongestLine = 3 * LineReader::kMaxChars + 2 * Cursor::kLongestNumber + 64;
// Keeps the longest such line within what one Cursor may hold.
static_assert(kLongestLine <= Output::kCapacity);

// `text` with each CR as a blank.
void put_text(Cursor& line, std::string_view text) {
    for (;;) {
        const std::size_t plain = copy_plain_run<CrStops>(text, line.at());
        line.advance(plain);
        text.remove_prefix(plain);
        if (text.empty()) return;
        // A CR is replaced, not dropped, so "a\rb" becomes "a b" and the text keeps its length.
        line.put(" ");
        text.remove_prefix(1);
    }
}

} // namespace

void GnuWriter::write(const Report& report) {
    Cursor line(out_, kLongestLine);
    if (report.placed()) {
        put_text(line, report.file);
        line.put(":");
        line.put_number(report.line);
        if (report.column != 0) {
            line.put(":");
            line.put_number(report.column);
        }
        line.put(": error:");
        // The blank comes only with a message, so an empty message ends this part as ": error:".
        if (!report.message.empty()) line.put(" ");
        put_text(line, report.message);
    } else {
        line.put("errfold: error: ");
        put_text(line, report.header);
    }
    for (int i = 0; i < report.continuation_count; ++i) {
        // The first continuation follows a blank and later ones follow " - ", as in the folded
        // form.
        line.put(i == 0 ? " " : " - ");
        put_text(line, report.continuations[i]);
    }
    line.put("\n");
    line.commit();
}

} // namespace errfold
