#include "forms/whole_report.hpp"

#include "filter/vector/search.hpp"

#include <algorithm>

namespace errfold {

namespace {

constexpr std::int64_t kIntMax = 2147483647;

// Whitespace as the C locale has it: a blank, or TAB to CR.
bool is_space(char c) {
    return c == ' ' || static_cast<unsigned char>(c - '\t') <= '\r' - '\t';
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The value of `count` decimal digits from `at`, at most nine of them, so
// that it fits in an int.
std::int64_t decimal(const char* at, std::size_t count) {
    std::int64_t value = 0;
    for (const char* end = at + count; at < end; ++at)
        value = value * 10 + (*at - '0');
    return value;
}

std::size_t skip_spaces(std::string_view text, std::size_t at) {
    while (at < text.size() && is_space(text[at]))
        ++at;
    return at;
}

bool starts_with_at(std::string_view text, std::size_t at, std::string_view word) {
    return text.size() - at >= word.size() &&
           std::memcmp(text.data() + at, word.data(), word.size()) == 0;
}

// Reads ", column M" at `at`, the tail's comma: M, or 0 when there is none
// or it does not fit in an int; `at` moves past what was read.
std::int64_t read_column(std::string_view text, std::size_t& at) {
    std::size_t p = skip_spaces(text, at + 1);
    if (!starts_with_at(text, p, "column")) return 0;
    p = skip_spaces(text, p + 6);
    std::int64_t value = 0;
    const std::size_t first_digit = p;
    for (; p < text.size() && is_digit(text[p]); ++p) {
        value = value * 10 + (text[p] - '0');
        if (value > kIntMax) return 0;
    }
    if (p == first_digit) return 0;
    at = p;
    return std::max<std::int64_t>(value, 1);
}

// The tail nearly every header has, ", column M) error: WORDS" with up to
// nine digits, read with no search and no loop but over the digits; false,
// with nothing read, for any other. The general reading below gives the
// same for it.
bool read_common_tail(Report& report, std::string_view header, std::size_t at) {
    constexpr std::string_view kColumn = ", column ";
    constexpr std::string_view kError = ") error: ";
    if (!starts_with_at(header, at, kColumn)) return false;
    const std::size_t first = at + kColumn.size();
    // Reads 16 bytes, as the kept header's room allows.
    const std::size_t digits = leading_digits(header.data() + first);
    if (digits == 0 || digits > 9 || !starts_with_at(header, first + digits, kError)) return false;
    report.column = std::max<std::int64_t>(decimal(header.data() + first, digits), 1);
    const std::size_t words = skip_spaces(header, first + digits + kError.size());
    report.message = {header.data() + words, header.size() - words};
    return true;
}

// The lowered line number of a rewritten header. The filter's rewrite of the
// common shape, "(line " and digits, lowers the last digit alone and leaves
// the others at the end of its prefix; any other rewrite has the whole
// number, and its prefix ends with "line" and one character more, so that
// digits there follow no blank.
std::int64_t whole_line_number(std::string_view line, WholeReports::Rewrite rewrite) {
    std::size_t first = rewrite.prefix_size;
    while (first > 0 && is_digit(line[first - 1]))
        --first;
    const bool common = first > 0 && first < rewrite.prefix_size && line[first - 1] == ' ';
    if (!common) return rewrite.line_number;
    return 10 * decimal(line.data() + first, rewrite.prefix_size - first) + rewrite.line_number;
}

} // namespace

void read_report(Report& report, std::string_view header, std::int64_t line_number,
                 std::size_t tail_at) {
    report.header = header;
    report.message = header;
    const std::size_t paren = find_byte(header, '(', 0);
    report.file = {header.data(), paren == std::string_view::npos ? 0 : paren};
    report.line = 0;
    report.column = 0;
    report.continuation_count = 0;
    if (tail_at == 0) return;

    report.line = std::max<std::int64_t>(line_number, 1);
    std::size_t at = tail_at;
    if (read_common_tail(report, header, at)) return;
    report.column = read_column(header, at);
    // The words follow the ")" that closes the place, less the word "error"
    // before a colon or alone, which every form says in its own way.
    const std::size_t close = find_byte(header, ')', at);
    if (close == std::string_view::npos) return;
    at = skip_spaces(header, close + 1);
    if (starts_with_at(header, at, "error")) {
        const std::size_t after = at + 5;
        if (after == header.size()) at = after;
        if (after < header.size() && header[after] == ':') at = skip_spaces(header, after + 1);
    }
    report.message = {header.data() + at, header.size() - at};
}

WholeReports::WholeReports(ReportWriter& writer) : writer_(writer) {
    writer_.open();
}

void WholeReports::header(std::string_view line, Rewrite rewrite) {
    const std::string_view header = keep(0, without_newline(line));
    read_report(report_, header, whole_line_number(line, rewrite), rewrite.tail_at);
    pending_ = true;
}

void WholeReports::first_continuation(std::string_view line) {
    report_.continuations[0] = keep(1, without_newline(line));
    report_.continuation_count = 1;
}

void WholeReports::second_continuation(std::string_view line) {
    report_.continuations[1] = without_newline(line);
    report_.continuation_count = 2;
    pending_ = false;
    writer_.write(report_);
}

void WholeReports::close() {
    if (pending_) writer_.write(report_);
    pending_ = false;
    writer_.close();
}

std::string_view WholeReports::keep(int which, std::string_view line) {
    // In whole pieces, past the line's end, which costs less than an exact
    // copy of a short line; most lines take one or two, so that the loop's
    // end is seldom mispredicted.
    constexpr std::size_t kPiece = Output::kOverread;
    static_assert(LineReader::kMaxChars + 1 + kPiece <= sizeof kept_[0]);
    std::size_t at = 0;
    do
        std::memcpy(kept_[which] + at, line.data() + at, kPiece);
    while ((at += kPiece) < line.size());
    return {kept_[which], line.size()};
}

} // namespace errfold
