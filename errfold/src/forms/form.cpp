/*
 * Maps the names of the four non-default forms to their FormName; any other name, "folded"
 * included, gives nullopt.
 */
#include "forms/form.hpp"

namespace errfold {

std::optional<FormName> form_named(std::string_view name) {
    if (name == "gnu") return FormName::gnu;
    if (name == "github") return FormName::github;
    if (name == "gitlab") return FormName::gitlab;
    if (name == "sarif") return FormName::sarif;
    return std::nullopt;
}

} // namespace errfold
