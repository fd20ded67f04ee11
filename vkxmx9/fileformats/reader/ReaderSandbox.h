#pragma once

#include <string>

// What the reader of a foreign file never needs, taken away before a format library sees the file: creating
// sockets (and connecting, binding, listening, accepting, sending to an address), opening a file for writing
// or creating one, and changing the file system (creat, rename, link, unlink, mkdir, rmdir, chmod, chown,
// truncate, timestamps, extended attributes), as well as io_uring, which would open files past the filter.
// Such a call fails with EACCES or EPERM (ENOSYS where the arguments cannot be looked at), so that a library
// gets an error it can report, not a killed process. Reading files and writing to descriptors already open
// (the pipe, standard error) stay allowed. The filter holds for this process and all it starts, for good.
namespace ReaderSandbox {

// Installs the filter; false with the reason in *error when the system refused it.
bool forbidSocketsAndFileWriting(std::string* error = nullptr);

} // namespace ReaderSandbox
