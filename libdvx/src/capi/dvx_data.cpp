// Data family of the C interface: library-owned byte blocks, their files and their MessagePack bin form.
#include "CApi.h"
#include "Log.h"
#include "MsgpackHelper.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace dvx::capi;

using ByteStore = std::vector<uint8_t>;

// Wraps a heap byte vector without copying it: data and length mirror the vector, and handle keeps
// the vector itself, which the record owns from here on and dvx_data_close deletes. An empty
// vector gives data null and length 0.
dvx_data_t* _dvx_data_open(ByteStore* data) {
    DVX_CHECK(data != nullptr, "_dvx_data_open: data is null");
    dvx_data_t* record = allocRecord<dvx_data_t>("unable to malloc dvx_data_t");
    record->data = data->empty() ? nullptr : data->data();
    record->length = data->size();
    record->handle = data;
    return record;
}

namespace {

// Replaces the record's content by the given store; the old store is freed.
void replaceContent(dvx_data_t* record, std::unique_ptr<ByteStore> store) {
    // The old store is deleted first; data, length and handle are then all taken from the new one.
    // The new store is released last, so the record owns it only once every field points at it.
    delete static_cast<ByteStore*>(record->handle);
    record->data = store->empty() ? nullptr : store->data();
    record->length = store->size();
    record->handle = store.release();
}

// unique_ptr calls this only for a non-null FILE, so a failed fopen needs no close.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

} // namespace

extern "C" dvx_data_t* dvx_data_create(const uint8_t* data, size_t length) {
    // data must not be null even when length is 0; the bytes are copied, so the caller keeps its
    // buffer.
    DVX_CHECK(data != nullptr, "dvx_data_create: data is null");
    return guard("dvx_data_create", static_cast<dvx_data_t*>(nullptr), [&] {
        auto store = std::make_unique<ByteStore>(data, data + length);
        // As in dvx_config_save, the store passes to the record only after _dvx_data_open returns;
        // if it throws, the unique_ptr frees the copy.
        dvx_data_t* record = _dvx_data_open(store.get());
        store.release();
        return record;
    });
}

extern "C" dvx_data_t* dvx_data_open(const char* filename) {
    DVX_CHECK(filename != nullptr, "dvx_data_open: filename is null");
    return guard("dvx_data_open", static_cast<dvx_data_t*>(nullptr), [&]() -> dvx_data_t* {
        File file(std::fopen(filename, "rb"));
        if (!file) {
            DVX_LOG(logWARNING) << "nu such file " << filename;
            return nullptr;
        }
        auto store = std::make_unique<ByteStore>();
        // The file size is never asked for; the vector grows one chunk per read. For a 100000-byte
        // file, 65536 bytes are read, then 34464 < chunk ends the loop and the vector is cut to
        // 100000. A file of exactly 65536 bytes needs a second, empty read.
        const size_t chunk = 65536;
        size_t used = 0;
        for (;;) {
            store->resize(used + chunk);
            size_t n = std::fread(store->data() + used, 1, chunk, file.get());
            used += n;
            if (n < chunk)
                break;
        }
        store->resize(used);
        // fread comes up short both at end of file and on error, so only ferror tells the two
        // apart after the loop.
        if (std::ferror(file.get())) {
            // A partly read file (a folder, an I/O error) must not pass for the whole file.
            DVX_LOG(logWARNING) << "unable to read file " << filename << " (" << std::strerror(errno) << ")";
            return nullptr;
        }
        dvx_data_t* record = _dvx_data_open(store.get());
        store.release();
        return record;
    });
}

namespace {

// The process's file-creation mask, read without changing it (umask() would, for every thread).
mode_t creationMask() {
    // The e flag opens the file close-on-exec (a glibc extension). Without the file or its Umask
    // line, 022 stays, which gives new files mode 0644.
    std::FILE* status = std::fopen("/proc/self/status", "re");
    unsigned mask = 022;
    if (status != nullptr) {
        char line[256];
        while (std::fgets(line, sizeof line, status) != nullptr)
            if (std::sscanf(line, "Umask: %o", &mask) == 1)
                break;
        std::fclose(status);
    }
    // Umask is parsed as octal, and only the permission bits are kept.
    return static_cast<mode_t>(mask & 0777);
}

bool writeAll(int fd, const uint8_t* bytes, size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, bytes, length);
        // An interrupted write is retried; a zero-byte write counts as failure so the loop cannot
        // spin for ever; a short write advances and writes the rest.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

// Writes into an existing file that is no regular file (a device, a pipe): there is nothing to replace.
bool writeInPlace(const char* filename, const dvx_data_t* data) {
    std::FILE* file = std::fopen(filename, "wb");
    if (file == nullptr) {
        DVX_LOG(logWARNING) << "unable to open file " << filename;
        return false;
    }
    // Zero bytes skip fwrite. On each later line fflush and fclose run before the && so they
    // happen even after a failed write, and any of the three failing makes the result false.
    bool written = data->length == 0 || std::fwrite(data->data, 1, data->length, file) == data->length;
    written = std::fflush(file) == 0 && written;
    written = std::fclose(file) == 0 && written;
    if (!written) {
        DVX_LOG(logWARNING) << "unable to write file " << filename << " (" << std::strerror(errno) << ")";
    }
    return written;
}

// A file is written beside its target under a name of its own and renamed into place when complete and on
// disk: a failure on the way (a full disk) leaves the old file as it was and nothing beside it. The old
// file's permissions stay; a link is followed to the file it names.
bool writeBeside(const char* filename, const dvx_data_t* data) {
    std::string target = filename;
    struct stat old {};
    // Only an existing non-regular file is written in place; a missing file or a regular one goes
    // through the temporary file.
    const bool exists = ::stat(filename, &old) == 0;
    if (exists && !S_ISREG(old.st_mode))
        return writeInPlace(filename, data);
    if (exists) {
        // Resolving the real path makes the rename replace the file a link names, not the link,
        // and puts the temporary file in that file's folder, so both names are in the same file
        // system for the rename.
        std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(filename, nullptr), &std::free);
        if (resolved)
            target = resolved.get();
    }
    // For example /data/dev.cfg gives /data/.dev.cfg.XXXXXX, and dev.cfg gives .dev.cfg.XXXXXX in
    // the working folder.
    const size_t slash = target.rfind('/');
    std::string part = slash == std::string::npos
                           ? "." + target
                           : target.substr(0, slash + 1) + "." + target.substr(slash + 1);
    part += ".XXXXXX";
    // mkostemp replaces the six Xs with a unique suffix and creates the file; O_CLOEXEC keeps the
    // descriptor from child processes.
    const int fd = ::mkostemp(part.data(), O_CLOEXEC);
    if (fd < 0) {
        DVX_LOG(logWARNING) << "unable to open file " << filename;
        return false;
    }
    // An existing file's mode is copied, setuid, setgid and sticky bits included; a new file gets
    // 0666 less the umask, e.g. 0644 with umask 022. fsync puts the bytes on disk before the
    // rename can expose them.
    bool written = ::fchmod(fd, exists ? old.st_mode & 07777 : 0666 & ~creationMask()) == 0 &&
                   writeAll(fd, data->data, data->length) && ::fsync(fd) == 0;
    // errno is saved at once, because close, rename and unlink below may change it before it is
    // logged.
    int reason = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        reason = errno;
    }
    // rename replaces the target in one step, so readers see either the old file or the whole new
    // one.
    if (written && std::rename(part.c_str(), target.c_str()) != 0) {
        written = false;
        reason = errno;
    }
    // On any failure the temporary file is removed, so nothing is left beside the target.
    if (!written) {
        ::unlink(part.c_str());
        DVX_LOG(logWARNING) << "unable to write file " << filename << " (" << std::strerror(reason) << ")";
        return false;
    }
    // The rename itself on disk too.
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A failed open or fsync of the folder is ignored, because the file itself is already complete
    // and in place.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

} // namespace

extern "C" bool dvx_data_save(dvx_data_t* data, const char* filename) {
    DVX_CHECK(filename != nullptr, "dvx_data_save: filename is null");
    DVX_CHECK(data != nullptr, "dvx_data_save: data is null");
    return guard("dvx_data_save", false, [&] { return writeBeside(filename, data); });
}

// Null is accepted; the store is deleted through handle, then the record is freed.
extern "C" void dvx_data_close(dvx_data_t* data) {
    if (data == nullptr)
        return;
    delete static_cast<ByteStore*>(data->handle);
    std::free(data);
}

extern "C" bool dvx_data_bin2msgpack(dvx_data_t* data) {
    DVX_CHECK(data != nullptr, "dvx_data_bin2msgpack: data is null");
    return guard("dvx_data_bin2msgpack", false, [&] {
        // The bin 32 header holds the length in 32 bits, so anything longer cannot be packed.
        if (data->length > std::numeric_limits<uint32_t>::max())
            throw std::length_error("data too long for a MessagePack bin object");
        // Reserves the body plus the largest header: one type byte and up to four length bytes.
        // For example, 300 bytes get a three-byte bin 16 header, 303 bytes in all.
        msgpack::sbuffer buffer(data->length + 5);
        msgpack::packer<msgpack::sbuffer> packer(buffer);
        packer.pack_bin(static_cast<uint32_t>(data->length));
        packer.pack_bin_body(reinterpret_cast<const char*>(data->data), static_cast<uint32_t>(data->length));
        auto bytes = reinterpret_cast<const uint8_t*>(buffer.data());
        // The packed copy replaces the content; the old bytes are freed only now, after packing
        // has read them.
        replaceContent(data, std::make_unique<ByteStore>(bytes, bytes + buffer.size()));
        return true;
    });
}

extern "C" bool dvx_data_msgpack2bin(dvx_data_t* data) {
    DVX_CHECK(data != nullptr, "dvx_data_msgpack2bin: data is null");
    // The handle is checked too, since the content is parsed straight from the store it points to.
    DVX_CHECK(data->handle != nullptr, "dvx_data_msgpack2bin: data handle is null");
    return guard("dvx_data_msgpack2bin", false, [&] {
        std::unique_ptr<ByteStore> payload;
        try {
            msgpack::object_handle document = MsgpackHelper::open(static_cast<ByteStore*>(data->handle));
            // Accepts bin and str objects; every other type raises msgpack's type error.
            payload = std::make_unique<ByteStore>(document.get().as<ByteStore>());
        } catch (const msgpack::unpack_error& e) {
            DVX_LOG(logWARNING) << "unable to unpack msgpack: " << e.what();
            return false;
        } catch (const msgpack::type_error& e) {
            DVX_LOG(logWARNING) << "unable to unpack msgpack: " << e.what();
            return false;
        }
        // Reached only when parsing and conversion both succeeded, so on either error the record
        // keeps its old content.
        replaceContent(data, std::move(payload));
        return true;
    });
}
