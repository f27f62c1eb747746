#include "forms/form.hpp"

namespace errfold {

std::optional<FormName> form_named(std::string_view name) {
    if (name == "gnu") return FormName::gnu;
    return std::nullopt;
}

} // namespace errfold
