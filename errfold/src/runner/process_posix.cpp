#include "runner/process.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace errfold::process {

namespace {

// The command, for the signal handlers; 0 before it runs and once it is let
// go. Until then it is never reaped (wait() looks without reaping), so its
// number stays its own and a signal passed on can reach no other process.
volatile std::sig_atomic_t command = 0;
// Set, and the pipe written to, when a child ends: a read of a pipe that is
// never empty sees it by the first, a wait for output by the second.
volatile std::sig_atomic_t child_changed = 0;
int ended_writer = -1;

// Sends the command a signal meant for it. One that leads a process group
// of its own, as after setsid, gets it there, as from a terminal.
void send_on(int signal) {
    const auto pid = static_cast<pid_t>(command);
    if (pid > 0) ::kill(::getpgid(pid) == pid ? -pid : pid, signal);
}

// A signal for errfold goes on to the command. A terminal sends its Ctrl-C,
// Ctrl-\ or hangup to its whole foreground process group, so a command in
// errfold's own group has its copy already, and a second would be one too
// many. errfold outlives the command, to write what it wrote.
void pass_on(int signal, siginfo_t* info, void* /*context*/) {
    const int saved = errno;
    const auto pid = static_cast<pid_t>(command);
    if (info->si_code != SI_KERNEL || (pid > 0 && ::getpgid(pid) != ::getpgrp())) send_on(signal);
    errno = saved;
}

void child_ended(int /*signal*/) {
    const int saved = errno;
    child_changed = 1;
    const char byte = 0;
    (void)!::write(ended_writer, &byte, 1);
    errno = saved;
}

constexpr int kCannotWait = 125;

// The signals passed on to the command.
constexpr int kPassedOn[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

// SIG_DFL and SIG_IGN are handlers here too.
void set_handler(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = SA_RESTART | (signal == SIGCHLD ? SA_NOCLDSTOP : 0);
    ::sigemptyset(&action.sa_mask);
    (void)::sigaction(signal, &action, nullptr);
}

// A signal ignored when errfold started stays ignored, for the command too,
// as under nohup or in a shell's background job. Returns whether it is
// caught.
bool pass_on_signal(int signal) {
    struct sigaction old {};
    if (::sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) return false;
    struct sigaction action {};
    action.sa_sigaction = pass_on;
    action.sa_flags = SA_RESTART | SA_SIGINFO;
    ::sigemptyset(&action.sa_mask);
    return ::sigaction(signal, &action, nullptr) == 0;
}

// A descriptor above the standard ones, so that a standard stream errfold
// was started without stays closed, for it and for the command.
int above_standard(int fd) {
    if (fd > STDERR_FILENO) return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    ::close(fd);
    return moved;
}

// Both ends close on exec; `flags` adds to their status (O_NONBLOCK).
bool make_pipe(int ends[2], int flags) {
    if (::pipe2(ends, O_CLOEXEC | flags) != 0) return false;
    ends[0] = above_standard(ends[0]);
    ends[1] = above_standard(ends[1]);
    return ends[0] >= 0 && ends[1] >= 0;
}

class CommandOutput final : public ByteSource {
  public:
    std::ptrdiff_t read(std::span<char> into) override {
        for (;;) {
            // Looked for before every read, not only when the pipe is empty:
            // a process the command left behind may keep it full.
            if (!ended_ && child_changed != 0) notice_end();
            if (ended_ && left_ == 0) return 0;
            const std::size_t size = ended_ ? std::min(into.size(), left_) : into.size();
            const ssize_t got = ::read(fd, into.data(), size);
            if (got > 0) {
                if (ended_) left_ -= static_cast<std::size_t>(got);
                told_pause_ = false;
                return got;
            }
            if (got == 0) return 0; // no process holds the pipe any more
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) return -errno;
            if (ended_) return 0;
            wait_for_output();
        }
    }

    int fd = -1;
    int ended_reader = -1;
    Pause* pause = nullptr;

  private:
    // Until output comes or a child ends; a stop of a moment is told once.
    void wait_for_output() {
        pollfd ready[2] = {{fd, POLLIN, 0}, {ended_reader, POLLIN, 0}};
        const int count = ::poll(ready, 2, told_pause_ ? -1 : Pause::kMilliseconds);
        if (count == 0) {
            told_pause_ = true;
            if (pause != nullptr) pause->paused();
        }
        if (count <= 0 || (ready[1].revents & POLLIN) == 0) return; // EINTR: look again
        char bytes[64];
        while (::read(ended_reader, bytes, sizeof bytes) > 0) {
        }
    }

    // What the command wrote is all in the pipe when it ends: that much
    // more is read, and no more, whatever a process it left behind writes on.
    void notice_end() {
        child_changed = 0;
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(command), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
            info.si_pid == 0)
            return;
        int held = 0;
        ended_ = true;
        left_ = ::ioctl(fd, FIONREAD, &held) == 0 && held > 0 ? static_cast<std::size_t>(held) : 0;
    }

    bool ended_ = false;
    bool told_pause_ = false;
    std::size_t left_ = 0;
};

CommandOutput command_output;

// A signal that came while the command was starting may have been sent
// before the command existed, so that it never got its own copy: errfold
// passes each on itself. (One sent to the process group after the fork
// reaches the command twice, both before it runs the program, where the
// first ends it.) One the caller held back stays held back.
void pass_on_held(const sigset_t& before) {
    sigset_t held;
    ::sigemptyset(&held);
    for (const int signal : kPassedOn) {
        if (::sigismember(&before, signal) != 1) ::sigaddset(&held, signal);
    }
    const timespec now{0, 0};
    for (int signal; (signal = ::sigtimedwait(&held, nullptr, &now)) > 0;)
        send_on(signal);
}

} // namespace

Start start(int /*argc*/, char** argv, int first) {
    int out[2];
    int ended[2];
    int failed[2]; // the child's errno, when the command could not be run
    if (!make_pipe(out, 0) || !make_pipe(ended, O_NONBLOCK) || !make_pipe(failed, 0))
        return {StartFailure::system, errno};
    // errfold's end alone: the command writes as to any pipe.
    ::fcntl(out[0], F_SETFL, ::fcntl(out[0], F_GETFL) | O_NONBLOCK);
#ifdef F_SETPIPE_SZ
    // Room for a whole block of the filter's reads: fewer, larger reads.
    (void)::fcntl(out[0], F_SETPIPE_SZ, 1 << 20);
#endif
    command_output.fd = out[0];
    command_output.ended_reader = ended[0];
    ended_writer = ended[1];

    // errfold takes a write to a closed output as an error to report, not
    // as its end; the command gets the SIGPIPE it came with.
    struct sigaction pipe_was {};
    (void)::sigaction(SIGPIPE, nullptr, &pipe_was);
    set_handler(SIGPIPE, SIG_IGN);

    // Held back while the command starts, so that none is lost (see below).
    sigset_t handled;
    sigset_t before;
    ::sigemptyset(&handled);
    for (const int signal : kPassedOn)
        ::sigaddset(&handled, signal);
    ::sigaddset(&handled, SIGCHLD);
    ::sigprocmask(SIG_BLOCK, &handled, &before);
    bool caught[std::size(kPassedOn)];
    for (std::size_t i = 0; i < std::size(kPassedOn); ++i)
        caught[i] = pass_on_signal(kPassedOn[i]);
    // Even where the caller ignored it, which would leave no status to wait for.
    set_handler(SIGCHLD, child_ended);

    // fork and exec rather than a spawn call: exec's own error comes back
    // through a pipe on every system, emulators included, and a script
    // without a #! line runs as a shell's would.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The command starts with the signals as errfold found them, but
        // SIGCHLD, which it gets at its default, as a program expects to.
        // They are set back before any is let through, so that one sent
        // now ends this copy of errfold as it would end the command.
        for (std::size_t i = 0; i < std::size(kPassedOn); ++i) {
            if (caught[i]) set_handler(kPassedOn[i], SIG_DFL);
        }
        set_handler(SIGCHLD, SIG_DFL);
        if (pipe_was.sa_handler == SIG_DFL) set_handler(SIGPIPE, SIG_DFL);
        ::sigprocmask(SIG_SETMASK, &before, nullptr);
        if (::dup2(out[1], STDOUT_FILENO) >= 0 && ::dup2(out[1], STDERR_FILENO) >= 0)
            ::execvp(argv[first], argv + first);
        const int error = errno;
        (void)!::write(failed[1], &error, sizeof error);
        ::_exit(127);
    }
    const int fork_error = errno;
    ::close(out[1]);
    ::close(failed[1]);
    int error = pid < 0 ? fork_error : 0;
    if (pid > 0) {
        ssize_t got;
        while ((got = ::read(failed[0], &error, sizeof error)) < 0 && errno == EINTR) {
        }
        if (got != sizeof error) error = 0;
        if (error == 0)
            command = pid;
        else
            ::waitpid(pid, nullptr, 0);
    }
    ::close(failed[0]);
    pass_on_held(before);
    // errfold must learn of the command's end, whatever the caller blocked.
    ::sigdelset(&before, SIGCHLD);
    ::sigprocmask(SIG_SETMASK, &before, nullptr);

    if (error == 0) return {};
    if (pid < 0) return {StartFailure::system, error};
    if (error == ENOENT || error == ENOTDIR) return {StartFailure::not_found, error};
    return {StartFailure::not_runnable, error};
}

ByteSource& output() {
    return command_output;
}

void tell_pauses(Pause& pause) {
    command_output.pause = &pause;
}

void stop_reading() {
    ::close(command_output.fd);
}

End wait() {
    const auto pid = static_cast<pid_t>(command);
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0) {
        // Cannot be, with SIGCHLD caught: never a success, though.
        if (errno != EINTR) return {kCannotWait, 0};
    }
    // Nothing is passed on from now on, so the command can be let go.
    command = 0;
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    if (info.si_code == CLD_EXITED) return {info.si_status, 0};
    return {0, info.si_status};
}

void end_by(int signal) {
    if (signal != SIGINT && signal != SIGQUIT) return;
    // As the command's own end, without a core file of errfold's.
    const rlimit no_core{0, 0};
    (void)::setrlimit(RLIMIT_CORE, &no_core);
    set_handler(signal, SIG_DFL);
    sigset_t only;
    ::sigemptyset(&only);
    ::sigaddset(&only, signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    (void)::raise(signal);
}

// The C library's names, for the signals that end a build. strsignal's own
// table is of pointers, which a static program relocates at every start,
// run or not: about 2% of a short run's instructions.
const char* signal_name(int signal) {
    struct Name {
        int signal;
        char text[28];
    };
    static constexpr Name kNames[] = {
        {SIGHUP, "Hangup"},
        {SIGINT, "Interrupt"},
        {SIGQUIT, "Quit"},
        {SIGILL, "Illegal instruction"},
        {SIGTRAP, "Trace/breakpoint trap"},
        {SIGABRT, "Aborted"},
        {SIGBUS, "Bus error"},
        {SIGFPE, "Floating point exception"},
        {SIGKILL, "Killed"},
        {SIGUSR1, "User defined signal 1"},
        {SIGSEGV, "Segmentation fault"},
        {SIGUSR2, "User defined signal 2"},
        {SIGPIPE, "Broken pipe"},
        {SIGALRM, "Alarm clock"},
        {SIGTERM, "Terminated"},
        {SIGXCPU, "CPU time limit exceeded"},
        {SIGXFSZ, "File size limit exceeded"},
    };
    const Name* const found =
        std::find_if(std::begin(kNames), std::end(kNames),
                     [signal](const Name& name) { return name.signal == signal; });
    return found != std::end(kNames) ? found->text : nullptr;
}

std::ptrdiff_t file_start(const char* name, std::span<char> into) {
    const int fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat file {};
    ssize_t got = -1;
    if (::fstat(fd, &file) == 0 && S_ISREG(file.st_mode)) {
        while ((got = ::read(fd, into.data(), into.size())) < 0 && errno == EINTR) {
        }
    }
    ::close(fd);
    return got;
}

} // namespace errfold::process
