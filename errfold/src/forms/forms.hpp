#pragma once

#include "forms/folded.hpp"
#include "forms/form.hpp"
#include "forms/github.hpp"
#include "forms/gitlab.hpp"
#include "forms/gnu.hpp"
#include "forms/sarif.hpp"
#include "forms/whole_report.hpp"

#include <optional>

namespace errfold {

// The form a run writes in: the default one, or a ReportWriter's. One type
// for all, so that the filter's loop is compiled once and the default form's
// calls are inlined into it as they were before there were other forms; the
// test of which one it is always goes the same way.
class ChosenForm {
  public:
    ChosenForm(Output& out, ReportWriter* writer) : folded_(out) {
        if (writer != nullptr) whole_.emplace(*writer);
    }

    void header(std::string_view line, HeaderKind kind, const HeaderRewrite& rewrite) {
        if (whole_) [[unlikely]] {
            // The rewrite's parts as numbers: a reference to it would keep it
            // in memory in the filter's loop, for the default form too.
            if (kind == HeaderKind::rewritten)
                whole_->header(line, {rewrite.prefix.size(), rewrite.line_number,
                                      static_cast<std::size_t>(rewrite.tail.data() - line.data())});
            else
                whole_->header(line, {});
        } else {
            folded_.header(line, kind, rewrite);
        }
    }
    void first_continuation(std::string_view line) {
        if (whole_) [[unlikely]]
            whole_->first_continuation(line);
        else
            folded_.first_continuation(line);
    }
    void second_continuation(std::string_view line) {
        if (whole_) [[unlikely]]
            whole_->second_continuation(line);
        else
            folded_.second_continuation(line);
    }
    void close() {
        if (whole_) whole_->close();
    }

  private:
    FoldedForm folded_;
    std::optional<WholeReports> whole_;
};

// Calls fold(form) with the form called `name`, writing to `out`, and closes
// the form after it; returns what fold returns.
template <class Fold> int with_form(FormName name, Output& out, Fold fold) {
    GnuWriter gnu(out);
    GithubWriter github(out);
    GitlabWriter gitlab(out);
    SarifWriter sarif(out);
    ReportWriter* const writers[] = {nullptr, &gnu, &github, &gitlab, &sarif};
    ChosenForm form(out, writers[static_cast<int>(name)]);
    const int status = fold(form);
    form.close();
    return status;
}

} // namespace errfold
