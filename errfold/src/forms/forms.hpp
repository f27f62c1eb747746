#pragma once

#include "forms/folded.hpp"
#include "forms/form.hpp"
#include "forms/github.hpp"
#include "forms/gitlab.hpp"
#include "forms/gnu.hpp"
#include "forms/sarif.hpp"
#include "forms/whole_report.hpp"

namespace errfold {

// Calls fold(form) with the form called `name`, writing to `out`, and closes
// the form after it; returns what fold returns. Each form is its own type, so
// that the filter's loop is compiled for each and the default form costs no
// more than before there were others.
template <class Fold>
int with_form(FormName name, Output& out, Fold fold) {
    const auto run = [&]<Form F>(F form) {
        const int status = fold(form);
        form.close();
        return status;
    };
    switch (name) {
    case FormName::gnu:
        return run(WholeReports<GnuWriter>(out));
    case FormName::github:
        return run(WholeReports<GithubWriter>(out));
    case FormName::gitlab:
        return run(WholeReports<GitlabWriter>(out));
    case FormName::sarif:
        return run(WholeReports<SarifWriter>(out));
    case FormName::folded:
        break;
    }
    return run(FoldedForm(out));
}

} // namespace errfold
