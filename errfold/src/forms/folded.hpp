#pragma once

#include "filter/report.hpp"
#include "forms/output.hpp"

#include <charconv>
#include <string_view>

namespace errfold {

// The default form: a report group as one line, the header rewritten, the
// first continuation line less its last character after a space, and the
// second as it came after " - ". A group cut short stays as far as it got.
class FoldedForm {
  public:
    explicit FoldedForm(Output& out) : out_(out) {}

    void header(std::string_view line, HeaderKind kind, const HeaderRewrite& rewrite) {
        if (kind != HeaderKind::rewritten) {
            out_.put_input(chop(line));
            return;
        }
        char number[Output::kOverread];
        const auto written = std::to_chars(number, number + sizeof number, rewrite.line_number);
        out_.put_input(rewrite.prefix);
        out_.put_input({number, written.ptr});
        out_.put_input(rewrite.tail);
    }
    void first_continuation(std::string_view line) {
        out_.put_input(kSpace);
        out_.put_input(chop(line));
    }
    void second_continuation(std::string_view line) {
        out_.put_input(kDash);
        out_.put_input(line);
    }
    void close() {}

  private:
    // The separators within a report's line, " " and " - ", padded so that
    // put_input may read past them.
    static constexpr char kSeparators[Output::kOverread] = " - ";
    static constexpr std::string_view kSpace{kSeparators, 1};
    static constexpr std::string_view kDash{kSeparators, 3};

    // Everything but the last character, normally the newline.
    static std::string_view chop(std::string_view line) { return {line.data(), line.size() - 1}; }

    Output& out_;
};

} // namespace errfold
