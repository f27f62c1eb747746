#include "forms/whole_report.hpp"

#include <algorithm>

namespace errfold {

namespace {

constexpr std::int64_t kIntMax = 2147483647;

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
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
    for (; p < text.size() && text[p] >= '0' && text[p] <= '9'; ++p) {
        value = value * 10 + (text[p] - '0');
        if (value > kIntMax) return 0;
    }
    if (p == first_digit) return 0;
    at = p;
    return std::max<std::int64_t>(value, 1);
}

} // namespace

Report read_report(std::string_view header, std::int64_t line_number, std::size_t tail_at) {
    Report report;
    report.header = header;
    report.message = header;
    if (const std::size_t paren = header.find('('); paren != std::string_view::npos)
        report.file = {header.data(), paren};
    if (tail_at == 0) return report;

    report.line = std::max<std::int64_t>(line_number, 1);
    std::size_t at = tail_at;
    report.column = read_column(header, at);
    // The words follow the ")" that closes the place, less the word "error"
    // before a colon or alone, which every form says in its own way.
    const std::size_t close = header.find(')', at);
    if (close == std::string_view::npos) return report;
    at = skip_spaces(header, close + 1);
    if (starts_with_at(header, at, "error")) {
        const std::size_t after = at + 5;
        if (after == header.size()) at = after;
        if (after < header.size() && header[after] == ':') at = skip_spaces(header, after + 1);
    }
    report.message = {header.data() + at, header.size() - at};
    return report;
}

void WholeReports::header(std::string_view line, HeaderKind kind,
                          [[maybe_unused]] const HeaderRewrite& rewrite) {
    const std::string_view header = keep(0, without_newline(line));
    // The filter's own rewrite may lower the last digit alone; this one
    // reads the whole number.
    const auto whole = kind == HeaderKind::rewritten ? rewrite_header(line) : std::nullopt;
    report_ = read_report(header, whole ? whole->line_number : 0,
                          whole ? static_cast<std::size_t>(whole->tail.data() - line.data()) : 0);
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
    std::memcpy(kept_[which], line.data(), line.size());
    return {kept_[which], line.size()};
}

} // namespace errfold
