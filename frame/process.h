// Starting another program of the machine, as the client starts its companion
// programs (the learning centre): the program file and its arguments as a vector,
// never a command line read by a shell, so that no text inside an argument can
// start anything else.
#pragma once

#include <string>
#include <vector>

namespace vv {

// Starts program (a path to an executable file) with args as its arguments
// (argv[1] onwards; argv[0] is program) and returns at once; the program runs on
// its own and nothing waits for it. It inherits the client's environment and
// standard streams but none of its other open files. True when the program was
// started; False with the reason in error when it could not be (no such file, not
// executable, no resources).
//
// Programs started earlier that have ended are reaped at each call and at the
// library's unload, so that a long-running client keeps no finished children;
// those still running at the unload are the host's to reap.
bool StartProgram(const std::string& program, const std::vector<std::string>& args, std::string& error);

// How many programs StartProgram has started since the library's load: the
// definite sign, for the client's diagnostics and the tests, that an operation
// started none (a started program shows itself only later, if ever).
size_t StartedProgramCount();

}  // namespace vv

namespace vv {

// The parameter at index of the client's command line (0 the program, 1 the first
// parameter), "" outside the line. Read through the platform shim, where a test
// puts a line of its own.
std::string CommandLineParam(int index);

// Ends the client's own process with exitCode (4294967295 is passed as -1), through
// the platform shim's hook: the default ends the process at once; a test's hook
// returns, and so does this call.
void EndOwnProcess(int exitCode);

}  // namespace vv
