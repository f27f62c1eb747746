#pragma once

#include "filter/report.hpp"

#include <optional>
#include <string_view>

namespace errfold {

// The forms errfold writes its reports in: one line each as it always has
// (folded), or one of the forms other tools read natively. with_form counts
// on this order.
enum class FormName { folded, gnu, github, gitlab, sarif };

// The form called `name` on the command line.
std::optional<FormName> form_named(std::string_view name);

// What the filter hands a form, for each report group in this order: the
// header (with its last character, normally the newline), then each
// continuation line as it is read, also with its last character. A group that
// the end of input cuts short gets no more calls. A line's bytes are valid
// during the call only, and may be read up to Output::kOverread bytes past
// their end. close() comes once, after the last group, also when reading
// failed: what a form keeps open is closed there.
template <class F>
concept Form = requires(F form, std::string_view line, HeaderKind kind,
                        const HeaderRewrite& rewrite) {
    form.header(line, kind, rewrite);
    form.first_continuation(line);
    form.second_continuation(line);
    form.close();
};

} // namespace errfold
