// errfold: keeps the three-line error reports of a diagnostic stream, each
// written as one line with its line number lowered by one. Given a command,
// it runs the build itself and ends with the build's own status.

#include "filter/errfold.hpp"
#include "runner/runner.hpp"
#include "streams/platform.hpp"
#include "streams/standard_streams.hpp"

#include <string_view>

using namespace errfold;

namespace {

constexpr std::string_view kUsage =
    "usage: errfold [--format=NAME] < input > output\n"
    "       errfold [--format=NAME] [--] command [argument ...]\n"
    "NAME is gnu, github, gitlab or sarif; without it, one line a report\n";

int print_or_fail(std::string_view text) {
    const int error = print_output(text);
    if (error != 0) print_stream_error(false, error);
    return error == 0 ? 0 : 2;
}

int fold_input(FormName form) {
    // Every output line is a report header again: fed its own output,
    // errfold would grow the file until the disk is full.
    if (input_is_output()) {
        print_error({"errfold: input file is output file\n"});
        return 2;
    }
    const Result result = run(standard_input(), standard_output(), platform::fold_crlf, form);
    if (result.failure == Failure::none) return result.status;
    print_stream_error(result.failure == Failure::read, result.error);
    return 2;
}

// The form that --format=NAME or --format NAME at argv[at] asks for, `at`
// moved past it; the default form when argv[at] is no such option, and none
// when NAME is missing or not a form's.
std::optional<FormName> read_form(int argc, char** argv, int& at) {
    constexpr std::string_view kOption = "--format";
    std::string_view word = argv[at];
    if (word == kOption) {
        at += 2;
        return at <= argc ? form_named(argv[at - 1]) : std::nullopt;
    }
    // Compared by hand: starts_with would bring in the exception it may
    // throw, which the program leaves out.
    if (word.size() <= kOption.size() || std::string_view(word.data(), kOption.size()) != kOption ||
        word[kOption.size()] != '=')
        return FormName::folded;
    ++at;
    word.remove_prefix(kOption.size() + 1);
    return form_named(word);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return fold_input(FormName::folded);
    const std::string_view first = argv[1];
    if (first == "--help") return print_or_fail(kUsage);
    if (first == "--version")
        return print_or_fail("errfold (" PACKAGE_NAME ") " PACKAGE_VERSION "\n");
    int next = 1;
    const auto form = read_form(argc, argv, next);
    if (next >= argc && form) return fold_input(*form);
    const std::string_view word = next < argc ? argv[next] : "";
    const int command = word == "--" ? next + 1 : next;
    // An option or a form errfold does not know is refused before anything
    // runs.
    if (!form || command >= argc || (command == next && word.size() > 1 && word[0] == '-')) {
        print_error({kUsage});
        return 2;
    }
    return fold_command(argc, argv, command, *form);
}
