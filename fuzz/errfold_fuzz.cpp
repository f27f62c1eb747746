// Feeds arbitrary bytes through errfold's whole filter and checks properties
// that must hold for every input, not only that nothing crashes: in every
// output form, one line a report in the line forms, and a JSON document in
// valid UTF-8 with an entry a report in the others.

#include "filter/errfold.hpp"
#include "filter/vector/search.hpp"
#include "memory_io.hpp"
#include "plain_model.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Runs the whole filter over `input` with reads of `step` bytes in the chosen output form and
// returns the written text with the status. Any failure, or a status other than 0 or 1, aborts so
// that the fuzzer records the input as a crash.
errfold::PlainResult fold(std::string_view input, std::size_t step,
                          errfold::FormName form = errfold::FormName::folded) {
    errfold::ScriptedSource source(std::string(input), {static_cast<int>(step)});
    errfold::StringSink sink;
    const errfold::Result r = errfold::run(source, sink, true, form);
    if (r.failure != errfold::Failure::none || (r.status != 0 && r.status != 1)) {
        std::fprintf(stderr, "unexpected result: status %d, failure %d\n", r.status,
                     static_cast<int>(r.failure));
        std::abort();
    }
    return {sink.text, r.status};
}

// Aborts unless both the output text and the status match; `what` names the property that broke.
void require_same(const errfold::PlainResult& a, const errfold::PlainResult& b, const char* what) {
    if (a.out == b.out && a.status == b.status) return;
    std::fprintf(stderr, "%s: results differ\n", what);
    std::abort();
}

void require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// Counts overlapping matches, because each search resumes one byte past the last match:
// count("aaa", "aa") gives 2.
std::size_t count(std::string_view text, std::string_view piece) {
    std::size_t n = 0;
    for (std::size_t at = text.find(piece); at != std::string_view::npos;
         at = text.find(piece, at + 1))
        ++n;
    return n;
}

// A strict reader of JSON text (RFC 8259) in UTF-8: true when `text` from
// `at` holds one value, which it passes over.
class Json {
  public:
    explicit Json(std::string_view text) : text_(text) {}
    // A single value, then optional trailing whitespace, must use up the whole text; the comma
    // operator skips the space before the end test.
    bool whole() { return value() && (space(), at_ == text_.size()); }

  private:
    void space() {
        // std::strchr also matches the terminating NUL, so without the zero test a NUL byte would
        // pass as whitespace.
        while (at_ < text_.size() && std::strchr(" \t\n\r", text_[at_]) != nullptr &&
               text_[at_] != 0)
            ++at_;
    }
    bool take(char c) {
        space();
        if (at_ >= text_.size() || text_[at_] != c) return false;
        ++at_;
        return true;
    }
    bool value() {
        space();
        if (at_ >= text_.size()) return false;
        const char c = text_[at_];
        if (c == '"') return string();
        if (c == '{' || c == '[') return group(c == '{');
        if (c == '-' || (c >= '0' && c <= '9')) return number();
        for (const std::string_view word : {"true", "false", "null"})
            if (text_.substr(at_, word.size()) == word) return at_ += word.size(), true;
        return false;
    }
    // Starts on the opening bracket; an empty group closes at once, otherwise members split by
    // commas must end with the matching bracket.
    bool group(bool object) {
        ++at_;
        if (take(object ? '}' : ']')) return true;
        do {
            // In an object, each member needs a string key and a colon before its value.
            if (object && !(space(), string() && take(':'))) return false;
            if (!value()) return false;
        } while (take(','));
        return take(object ? '}' : ']');
    }
    bool number() {
        const std::size_t start = at_;
        if (text_[at_] == '-') ++at_;
        const std::size_t digits = at_;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9')
            ++at_;
        // Takes only an optional minus and digits; it needs at least one digit and bars a leading
        // zero before others, so "-0" passes and "01" or "-" fails.
        return at_ > digits && !(text_[digits] == '0' && at_ - digits > 1) && at_ > start;
    }
    bool string() {
        if (at_ >= text_.size() || text_[at_++] != '"') return false;
        while (at_ < text_.size()) {
            const auto c = static_cast<unsigned char>(text_[at_++]);
            if (c == '"') return true;
            // Raw control bytes must be escaped inside a string.
            if (c < 0x20) return false;
            if (c == '\\') {
                if (at_ >= text_.size()) return false;
                const char e = text_[at_++];
                if (e == 'u') {
                    for (int i = 0; i < 4; ++i, ++at_)
                        if (at_ >= text_.size() ||
                            !std::isxdigit(static_cast<unsigned char>(text_[at_])))
                            return false;
                } else if (std::strchr("\"\\/bfnrt", e) == nullptr || e == 0) {
                    return false;
                }
            } else if (c >= 0x80 && !utf8(c)) {
                return false;
            }
        }
        return false;
    }
    // The rest of a UTF-8 sequence whose lead byte was `lead`.
    bool utf8(unsigned char lead) {
        // The lead byte sets the count of continuation bytes: three from 0xF0, two from 0xE0, else
        // one.
        const int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
        // Rejects stray continuation bytes, the overlong leads 0xC0 and 0xC1, leads past 0xF4, and
        // sequences cut short by the end of the text.
        if (lead < 0xC2 || lead > 0xF4 || text_.size() - at_ < static_cast<std::size_t>(more))
            return false;
        // Keeps the lead's payload bits; for 0xE2 0x82 0xAC this builds 2, then 0x82, then 0x20AC.
        std::uint32_t point = lead & (0x3F >> more);
        for (int i = 0; i < more; ++i) {
            const auto c = static_cast<unsigned char>(text_[at_++]);
            if ((c & 0xC0) != 0x80) return false;
            point = point << 6 | (c & 0x3F);
        }
        const std::uint32_t least[] = {0, 0x80, 0x800, 0x10000};
        // Rejects overlong forms, such as a point below 0x800 in three bytes, points above
        // 0x10FFFF and UTF-16 surrogates.
        return point >= least[more] && point <= 0x10FFFF && (point < 0xD800 || point > 0xDFFF);
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

void check_forms(std::string_view input, std::size_t step, std::size_t reports) {
    using errfold::FormName;
    // Line forms must end every report with one LF and hold no CR anywhere.
    for (const FormName form : {FormName::gnu, FormName::github}) {
        const auto out = fold(input, step, form).out;
        require(count(out, "\n") == reports && (out.empty() || out.back() == '\n'),
                "a line form writes other than one line a report");
        require(out.find('\r') == std::string::npos, "a line form writes a CR");
    }
    const auto gitlab = fold(input, step, FormName::gitlab).out;
    require(Json(gitlab).whole(), "gitlab: not JSON in UTF-8");
    require(count(gitlab, "\"check_name\":") == reports, "gitlab: not an entry a report");
    const auto sarif = fold(input, step, FormName::sarif).out;
    require(Json(sarif).whole(), "sarif: not JSON in UTF-8");
    // Each report must show up in SARIF either as a result with a rule or as an error
    // notification.
    require(count(sarif, "{\"ruleId\":") + count(sarif, "{\"level\":\"error\",\"message\":") ==
                reports,
            "sarif: not a result or a notification a report");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    // The last byte picks the way of indexing, so that every one is fuzzed.
    const auto paths = errfold::index_paths_here();
    // An empty input falls back to the first way of indexing. The choice is made before any fold,
    // so that every run for this input uses it.
    errfold::use_index_path(paths[size > 0 ? data[size - 1] % paths.size() : 0]);
    // A read size one past the length delivers the whole input in one read, and it stays nonzero
    // when the input is empty.
    const auto whole = fold(input, input.size() + 1);

    const auto model = errfold::plain_model(input);
    require_same(whole, model, "block reader against plain model");
    check_forms(input, input.size() + 1, model.reports);
    // The first byte picks a read size, so that splits vary with the input.
    const std::size_t step = size > 0 ? 1 + data[0] % 64 : 1;
    require_same(whole, fold(input, step), "one read against many");

    // Without lone CRs, a log with CR LF line ends reads as the same log with LF.
    std::string lf, crlf;
    // Every CR is dropped from both copies, and crlf puts one back before each LF: "a\r\rb\n"
    // becomes "ab\n" and "ab\r\n".
    for (const char c : input) {
        if (c == '\r') continue;
        lf += c;
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    require_same(fold(lf, step), fold(crlf, step), "CR LF against LF");
    return 0;
}
