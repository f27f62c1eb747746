#pragma once

// Running a build command with its output into errfold: the one place where
// starting a process, waiting for it and its signals differ between
// systems. Exactly one of process_posix.cpp and process_windows.cpp is
// built. One command at a time.

#include "streams/io.hpp"

#include <cstddef>
#include <span>

namespace errfold::process {

enum class StartFailure {
    none,
    not_found,    // no such program: 127, as a shell says
    not_runnable, // found, but it cannot be run: 126
    refused,      // an argument the command's interpreter would take as its own syntax: 126
    system,       // a pipe or a process could not be made: errfold's own failure
};

struct Start {
    StartFailure failure = StartFailure::none;
    int error = 0;    // errno value of the failure
    int argument = 0; // with `refused`, the index in argv of the argument refused
};

// Starts argv[first] with the arguments argv[first...argc-1], found on the
// PATH as a shell finds it, with no shell in between. It inherits standard
// input; its standard output and standard error both go into one pipe,
// read through output().
Start start(int argc, char** argv, int first);

// Told when the command's output has stopped for kPause while the command
// runs on, once for each such stop: a prompt written without a newline
// waits for its answer there.
class Pause {
  public:
    static constexpr int kMilliseconds = 500;
    virtual void paused() = 0;

  protected:
    ~Pause() = default;
};

// What the command writes, in the order it wrote it. The input ends once
// the command has ended and the pipe holds what it wrote no more, even
// while a process it left behind still holds the pipe open and writes on,
// however full the pipe is.
ByteSource& output();
// Who is told of a stop in the output, from now on.
void tell_pauses(Pause& pause);

// Reads no more: the command meets a closed pipe from now on.
void stop_reading();

// How the command ended. Waits for it, and then lets it go: its number may
// be a new process's from then on.
struct End {
    int status = 0; // its exit status, when no signal ended it
    int signal = 0; // the signal that ended it, or 0
};
End wait();

// Ends errfold by the command's signal where those around it must see it
// as such: an interrupt or a quit stops a shell loop or a make only when
// the program it ran was ended by that signal. Returns for other signals.
void end_by(int signal);

// The signal's name for a message, such as "Terminated", or null.
const char* signal_name(int signal);

// The first bytes of the file `name`, which is not a folder, into `into`:
// their count, or -1 where there is no such file or it cannot be read. For
// the mistake `errfold build.log`, when the command was not run.
std::ptrdiff_t file_start(const char* name, std::span<char> into);

} // namespace errfold::process
