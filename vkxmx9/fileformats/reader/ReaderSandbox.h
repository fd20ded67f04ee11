#pragma once

#include <string>
#include <vector>

// What the reader of a foreign file or data source may still do once a library taken over by its input runs
// in it. enter() first gives up every capability (bounding and ambient sets included) and the right to gain
// privileges, so that not even a reader started by root gets past the credentials that guard the program
// (the program makes itself non-dumpable before it starts a reader: its memory, descriptors and environment
// are then out of reach of a process without CAP_SYS_PTRACE). It then installs a default-deny system call
// filter for every thread of the process, including threads started before it, which holds for good:
//  - both roads: reading files (open only without a flag that writes, creates or truncates), writing to
//    descriptors already open (the pipe, standard error), memory (executable only where a file backs it and
//    never writable at once), threads (clone only for a thread, in the process's own namespaces), time,
//    waiting, and signals to the reader itself; no lock with flock;
//  - the file road no lock at all (fcntl's locks refused with ENOLCK);
//  - the data-source road also: the locks of fcntl (a file database's driver locks its database), sockets of
//  the families a database driver uses (Unix, IPv4, IPv6, and the
//    netlink socket through which the resolver learns the addresses of this machine), connecting and sending
//    and receiving on them; no socket is bound, listened on or accepted.
// Everything else is refused with an error, so that a library's probe for a feature fails softly: calls known
// to reach other processes or change the system (signals to others, ptrace, process_vm_*, pidfd_*, new
// namespaces, new programs, processes) with EPERM, files opened for writing with EACCES, sockets on the file
// road with EACCES, and any call the filter does not know (a newer kernel's among them) with ENOSYS.
namespace ReaderSandbox {

enum class Road {
    File,       // a file read by a format library
    DataSource, // an ODBC data source read by its driver
};

// Enters the sandbox of the road; false with the reason in *error when the system refused it (the process is
// then not to read its input).
bool enter(Road road, std::string* error = nullptr);

// The path rule (Landlock), once the sandbox was entered: from then on every thread of the process, also one
// started before, opens only what lies beneath the paths given (a folder's files and folders, or the one
// file) and only for reading, and lists the folders named as listed. On the data-source road, where this
// comes once the connection to the data source stands, a second filter stacked on the first also refuses
// every new socket and connection and sending to an address, so the driver keeps its one connection. Where
// the kernel has no path rule, only that second filter is added and true returned (pathRuleVersion() then
// says 0). False with *error when the system refused it, or a thread did not take the rule. listed: folders
// whose names (not their files) may be read besides.
struct Paths {
    std::vector<std::string> readable;
    std::vector<std::string> listed;
};
bool confine(Road road, const Paths& paths, std::string* error = nullptr);

// The version of the kernel's path rule (Landlock's ABI), 0 where the kernel has none.
int pathRuleVersion();

// What every reader reads to run, each named: the system's libraries (Qt's plugins and the ODBC drivers
// among them) and shared data (translations, locales, time zones), the loader's cache, the time zone,
// /dev/null and /dev/urandom, the process's own folder of /proc and the processors' list.
std::vector<std::string> systemPaths();

} // namespace ReaderSandbox
