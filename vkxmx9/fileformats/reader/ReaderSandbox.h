#pragma once

#include <string>

// What the reader of a foreign file or data source may still do once a library taken over by its input runs
// in it. enter() first gives up every capability (bounding and ambient sets included) and the right to gain
// privileges, so that not even a reader started by root gets past the credentials that guard the program
// (the program makes itself non-dumpable before it starts a reader: its memory, descriptors and environment
// are then out of reach of a process without CAP_SYS_PTRACE). It then installs a default-deny system call
// filter for every thread of the process, including threads started before it, which holds for good:
//  - both roads: reading files (open only without a flag that writes, creates or truncates), writing to
//    descriptors already open (the pipe, standard error), memory (no new executable memory that no file
//    backs), threads (clone only for a thread, in the process's own namespaces), time, waiting, and signals
//    to the reader itself;
//  - the data-source road also: sockets of the families a database driver uses (Unix, IPv4, IPv6, and the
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

} // namespace ReaderSandbox
