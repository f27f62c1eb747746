#include "filter/errfold.hpp"

#include "filter/line_reader.hpp"
#include "filter/report.hpp"
#include "forms/forms.hpp"
#include "forms/output.hpp"

namespace errfold {

namespace {

// Reads until the end of input, the first failed read or the first failed
// write, handing `form` each report group's lines as they come.
template <Form F> int fold_reports(LineReader& in, F& form, const Output& out, bool& reported) {
    int status = 0;
    while (out.error() == 0) {
        if (in.skip_lines_without_word()) status = 1;
        Line line = in.next();
        if (line.met_end) break;
        HeaderRewrite rewrite;
        const HeaderKind header =
            in.holds_word(line) ? examine_header(line.text, rewrite) : HeaderKind::none;
        if (header == HeaderKind::none) {
            status = 1;
            continue;
        }
        form.header(line.text, header, rewrite);
        reported = true;

        line = in.next();
        if (line.met_end) break;
        form.first_continuation(line.text);

        line = in.next();
        if (line.met_end) break;
        form.second_continuation(line.text);
    }
    return status;
}

} // namespace

Result run(ByteSource& input, ByteSink& output, bool fold_crlf, FormName form) {
    // The filter's only large memory, taken at no cost when the program
    // starts: only the pages used are touched, a few for a short input.
    // Hence one run at a time.
    static LineReader::Room input_room;
    alignas(4096) static char output_block[Output::kCapacity + Output::kOverread];
    Output out(output, output_block);
    LineReader in(input, fold_crlf, out, input_room);
    Result result;
    result.status =
        with_form(form, out, [&](auto& f) { return fold_reports(in, f, out, result.reported); });

    // What was written before a read failed still goes out.
    const bool flushed = out.flush();
    if (in.error() != 0) {
        result.failure = Failure::read;
        result.error = in.error();
    } else if (!flushed) {
        result.failure = Failure::write;
        result.error = out.error();
    } else if (const int closed = output.finish(); closed != 0) {
        result.failure = Failure::write;
        result.error = closed;
    }
    return result;
}

} // namespace errfold
