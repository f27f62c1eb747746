#pragma once

#include "forms/form.hpp"
#include "streams/io.hpp"

namespace errfold {

enum class Failure { none, read, write };

struct Result {
    int status = 0; // 1 once a line was dropped
    Failure failure = Failure::none;
    int error = 0;         // errno value of the failure
    bool reported = false; // a report header was taken: a report, or its start, written
};

// Copies every complete report group of `input` to `output` as one line and
// drops every other line, writing the reports in `form`. With fold_crlf a CR
// LF pair reads as one newline.
Result run(ByteSource& input, ByteSink& output, bool fold_crlf, FormName form = FormName::folded);

} // namespace errfold
