#pragma once

#include "filter/line_reader.hpp"
#include "filter/report.hpp"
#include "forms/output.hpp"

#include <cstdint>
#include <cstring>
#include <string_view>

namespace errfold {

// A report group as the forms other tools read take it: its place and words,
// each line without its newline.
struct Report {
    std::string_view file;    // the header before its first "("; may be empty
    std::int64_t line = 0;    // 1 or more, or 0 when the header gives none
    std::int64_t column = 0;  // 1 or more, or 0 when the header gives none
    std::string_view message; // the header's words after the place, or all of it
    std::string_view header;  // the whole header
    std::string_view continuations[2];
    int continuation_count = 0; // fewer than 2 when the end of input cut it short

    // A place to point at: a file and a line. A report without one is
    // written with its whole header.
    bool placed() const { return line != 0 && !file.empty(); }
};

// Reads into `report` the place and words of a header (without its
// newline), and no continuation line yet. A header with a line number has a
// rewrite's tail, which starts at `tail_at`, the comma after the number;
// tail_at is 0 for one without. A line number lowered to 0 or below becomes
// 1, the first line. (Filled in place: a copy of the whole would cost more
// than the reading.)
void read_report(Report& report, std::string_view header, std::int64_t line_number,
                 std::size_t tail_at);

// A line without its newline, when it has one.
inline std::string_view without_newline(std::string_view line) {
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    return line;
}

// A form that writes each report group whole, once its last line is read or
// the input has ended: it cannot start an entry before it knows all of it.
// open() opens its document before the first report, close() closes it
// after the last.
// (Nothing pure and no virtual destructor: either would bring in the C++
// exception runtime, which errfold leaves out.)
class ReportWriter {
  public:
    virtual void open() {}
    virtual void write([[maybe_unused]] const Report& report) {}
    virtual void close() {}

  protected:
    ReportWriter() = default;
    ReportWriter(const ReportWriter&) = default;
    ~ReportWriter() = default;
};

// Hands a ReportWriter each report group whole.
class WholeReports {
  public:
    // Opens the writer's document. Out of line, as are the calls below,
    // which beside the default form in the filter's loop would slow it.
    [[gnu::noinline]] explicit WholeReports(ReportWriter& writer);

    // Where the filter's rewrite of a header puts the line number: the
    // prefix's length, the number it writes and where the tail starts; all 0
    // for a header it writes as it came.
    struct Rewrite {
        std::size_t prefix_size = 0;
        std::int64_t line_number = 0;
        std::size_t tail_at = 0;
    };
    [[gnu::noinline]] void header(std::string_view line, Rewrite rewrite);
    [[gnu::noinline]] void first_continuation(std::string_view line);
    [[gnu::noinline]] void second_continuation(std::string_view line);
    [[gnu::noinline]] void close();

  private:
    // The lines read before the group's last one: the reader's buffer holds
    // them only until the next read.
    std::string_view keep(int which, std::string_view line);

    ReportWriter& writer_;
    Report report_;
    bool pending_ = false;
    // Set to zero, since the forms may read past a line's end.
    char kept_[2][LineReader::kMaxChars + 1 + Output::kOverread] = {};
};

} // namespace errfold
