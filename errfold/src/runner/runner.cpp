#include "runner/runner.hpp"

#include "filter/errfold.hpp"
#include "runner/process.hpp"
#include "streams/platform.hpp"
#include "streams/standard_streams.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace errfold {

std::ptrdiff_t Tail::read(std::span<char> into) {
    const std::ptrdiff_t got = source_.read(into);
    if (got > 0) keep({into.data(), static_cast<std::size_t>(got)});
    return got;
}

// The bytes go on behind those kept, which move to the front when there is
// no room left: of a read of kKept bytes or more, only its last kKept.
void Tail::keep(std::string_view bytes) {
    read_ += bytes.size();
    const std::size_t line_end = bytes.rfind('\n');
    if (line_end == std::string_view::npos) {
        unfinished_ += bytes.size();
    } else {
        unfinished_ = bytes.size() - line_end - 1;
        ++line_ends_;
    }
    if (bytes.size() >= kKept) {
        bytes.remove_prefix(bytes.size() - kKept);
        used_ = 0;
    } else if (used_ + bytes.size() > sizeof kept_) {
        std::memmove(kept_, kept_ + used_ - kKept, kKept);
        used_ = kKept;
    }
    std::memcpy(kept_ + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
}

namespace {
// What follows `at`, which lies within `bytes`: substr would bring in the
// exception it throws otherwise, which the program leaves out.
std::string_view from(std::string_view bytes, std::size_t at) {
    return {bytes.data() + at, bytes.size() - at};
}
} // namespace

// The last kKept bytes, however the reads fell.
std::string_view Tail::window() const {
    return used_ > kKept ? std::string_view(kept_ + used_ - kKept, kKept)
                         : std::string_view(kept_, used_);
}

Tail::Lines Tail::last_lines() const {
    const std::string_view kept = window();
    std::size_t at = !kept.empty() && kept.back() == '\n' ? kept.size() - 1 : kept.size();
    for (std::size_t newlines = 0; at > 0; --at) {
        if (kept[at - 1] == '\n' && ++newlines == kLines) return {from(kept, at)};
    }
    // Fewer lines than asked for: all of them, but for the first one when
    // its start was let go, unless it is all there is.
    if (read_ > kept.size()) {
        const std::size_t start = kept.find('\n') + 1;
        if (start > 0 && start < kept.size()) return {from(kept, start)};
        return {kept, true};
    }
    return {kept};
}

std::string_view Tail::unfinished() const {
    const std::string_view kept = window();
    return from(kept, kept.size() - static_cast<std::size_t>(
                                        std::min<unsigned long long>(unfinished_, kept.size())));
}

namespace {

struct Number {
    char digits[16];
    std::string_view text;
    explicit Number(long long value) {
        text = {digits, std::to_chars(digits, digits + sizeof digits, value).ptr};
    }
};

// A name or an argument as a message shows it: one of any length is
// shortened in its middle, so that the line keeps the reason after it.
class Shown {
  public:
    explicit Shown(std::string_view name) : text(name) {
        if (name.size() <= 2 * kEnd + 3) return;
        std::memcpy(shortened_, name.data(), kEnd);
        std::memcpy(shortened_ + kEnd, "...", 3);
        std::memcpy(shortened_ + kEnd + 3, name.data() + name.size() - kEnd, kEnd);
        text = {shortened_, sizeof shortened_};
    }
    std::string_view text;

  private:
    static constexpr std::size_t kEnd = 100;
    char shortened_[2 * kEnd + 3];
};

// Whether the file `name` looks like a log, which errfold reads from
// standard input, rather than a program or a script: text named as a log
// is, or text with a report header in its first lines.
bool looks_like_a_log(std::string_view name) {
    char start[512];
    const std::ptrdiff_t got = process::file_start(name.data(), start);
    if (got < 0) return false;
    const std::string_view text(start, static_cast<std::size_t>(got));
    // Compared by hand: starts_with and ends_with bring in an exception.
    const auto named = [name](std::string_view end) {
        return name.size() >= end.size() && from(name, name.size() - end.size()) == end;
    };
    const bool script = text.size() >= 2 && text[0] == '#' && text[1] == '!';
    if (script || text.find('\0') != std::string_view::npos) return false;
    if (named(".log") || named(".txt")) return true;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line(text.data() + at, end - at);
        if (line.find("line") != std::string_view::npos &&
            line.find("error") != std::string_view::npos &&
            line.find("column") != std::string_view::npos)
            return true;
        at = end + 1;
    }
    return false;
}

int not_started(const char* name, const process::Start& start, char** argv) {
    const Shown shown(name);
    const bool hint = looks_like_a_log(name);
    switch (start.failure) {
    case process::StartFailure::not_found:
    case process::StartFailure::not_runnable:
        print_error({"errfold: ", shown.text, ": ", std::strerror(start.error),
                     hint ? " (errfold reads a log from standard input: errfold < " : "",
                     hint ? shown.text : "", hint ? ")\n" : "\n"});
        return start.failure == process::StartFailure::not_found ? 127 : 126;
    case process::StartFailure::refused:
        print_error({"errfold: ", shown.text, ": not run, since cmd.exe would take the argument ",
                     Shown(argv[start.argument]).text, " as its own syntax\n"});
        return 126;
    case process::StartFailure::none:
    case process::StartFailure::system:
        break;
    }
    print_error({"errfold: cannot run ", shown.text, ": ", std::strerror(start.error), "\n"});
    return 125;
}

// A line the command left unfinished while it runs on, such as a question
// it waits to have answered, is shown on standard error as it stands, and
// ended there once errfold has more to say.
class UnfinishedLine final : public process::Pause {
  public:
    explicit UnfinishedLine(const Tail& tail) : tail_(tail) {}

    void paused() override {
        if (tail_.line_ends() != line_ends_) {
            end();
            line_ends_ = tail_.line_ends();
        }
        const std::string_view line = tail_.unfinished();
        const auto more = static_cast<std::size_t>(
            std::min<unsigned long long>(line.size(), tail_.unfinished_size() - shown_));
        if (more == 0) return;
        write_error(from(line, line.size() - more));
        shown_ = tail_.unfinished_size();
    }
    void end() {
        if (shown_ > 0) write_error("\n");
        shown_ = 0;
    }

  private:
    const Tail& tail_;
    unsigned long long line_ends_ = 0;
    unsigned long long shown_ = 0;
};

// A build that failed with no report is not left silent: what it said last
// goes to standard error, where the reports' reader shows it too.
void tell_failure(std::string_view name, const process::End& end, const Tail& tail) {
    const Tail::Lines last = tail.last_lines();
    const std::string_view lines = last.text;
    const Number count(std::count(lines.begin(), lines.end(), '\n') +
                       (lines.empty() || lines.back() == '\n' ? 0 : 1));
    const Number code(end.signal != 0 ? end.signal : end.status);
    const std::string_view how =
        end.signal != 0 ? " was ended by signal " : " failed with exit status ";
    const char* const named = end.signal != 0 ? process::signal_name(end.signal) : nullptr;
    const std::string_view signal = named != nullptr ? named : "";
    const std::string_view open = named != nullptr ? " (" : "";
    const std::string_view shut = named != nullptr ? ")" : "";
    if (lines.empty()) {
        print_error(
            {"errfold: ", name, how, code.text, open, signal, shut, " and wrote nothing\n"});
        return;
    }
    if (last.cut) {
        const Number kept(static_cast<long long>(Tail::kKept));
        print_error({"errfold: ", name, how, code.text, open, signal, shut,
                     " and no report; its last line, cut to its last ", kept.text, " bytes:\n"});
    } else {
        print_error({"errfold: ", name, how, code.text, open, signal, shut,
                     " and no report; its last ", count.text,
                     count.text == "1" ? " line:\n" : " lines:\n"});
    }
    write_error(lines);
    if (lines.back() != '\n') write_error("\n");
}

} // namespace

int fold_command(int argc, char** argv, int first, FormName form) {
    const char* const name = argv[first];
    const process::Start started = process::start(argc, argv, first);
    if (started.failure != process::StartFailure::none) return not_started(name, started, argv);

    // 32 KiB of stack, whose pages are touched only as they are used.
    Tail tail(process::output());
    UnfinishedLine unfinished(tail);
    process::tell_pauses(unfinished);
    const Result result = run(tail, standard_output(), platform::fold_crlf, form);
    process::stop_reading();
    const process::End end = process::wait();
    unfinished.end();

    if (result.failure != Failure::none) {
        print_stream_error(result.failure == Failure::read, result.error);
        return 125;
    }
    if ((end.signal != 0 || end.status != 0) && !result.reported)
        tell_failure(Shown(name).text, end, tail);
    if (end.signal == 0) return end.status;
    process::end_by(end.signal);
    return 128 + end.signal;
}

} // namespace errfold
