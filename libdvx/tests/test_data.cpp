// Version and data family of the C interface: byte forms, files, failures and caller errors.
#include "capi/CApi.h"
#include "libDVX.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using Bytes = std::vector<uint8_t>;
using dvxtest::TempDir;

namespace {

// Empty records have a null data pointer, so a zero length gives an empty vector instead of a
// range built from null.
Bytes content(const dvx_data_t* data) {
    return data->length == 0 ? Bytes{} : Bytes(data->data, data->data + data->length);
}

// dvx_data_create stops the process on a null data pointer even with length 0. An empty vector's
// data() may be null, so empty input points at a static byte instead.
dvx_data_t* create(const Bytes& bytes) {
    static const uint8_t none = 0;
    return dvx_data_create(bytes.empty() ? &none : bytes.data(), bytes.size());
}

// The bytes change from one position to the next (i * 7 + 1, cut to eight bits; position 37 gives
// 260, stored as 4), so shifted or cut content shows up in a comparison.
Bytes pattern(size_t length) {
    Bytes bytes(length);
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    return bytes;
}

// Runs f with standard error captured and returns what was written.
template <typename F>
std::string stderrOf(F&& f) {
    ::testing::internal::CaptureStderr();
    f();
    return ::testing::internal::GetCapturedStderr();
}

} // namespace

TEST(DvxVersion, IsSixteen) {
    EXPECT_EQ(dvx_version(), 16);
}

TEST(DvxData, CreateCopiesTheBytesAndEmptyHasNoData) {
    Bytes bytes{1, 2, 3};
    dvx_data_t* data = create(bytes);
    // Changing the source after create must not show in the record, which proves the bytes were
    // copied.
    bytes[0] = 9;
    EXPECT_EQ(content(data), (Bytes{1, 2, 3}));
    dvx_data_close(data);

    // An empty record has no buffer at all. Closing it and closing null are both allowed.
    dvx_data_t* empty = create({});
    EXPECT_EQ(empty->data, nullptr);
    EXPECT_EQ(empty->length, 0u);
    dvx_data_close(empty);
    dvx_data_close(nullptr);
}

// Each length sits at an edge of the msgpack bin sizes. Up to 255 bytes takes bin 8 (C4 plus one
// length byte). Up to 65535 takes bin 16 (C5 plus two big-endian bytes; 300 = 0x012C gives 01 2C).
// Beyond that it takes bin 32 (C6 plus four). Unpacking must then give the payload back.
TEST(DvxData, Bin2msgpackHeaderByLengthAndRoundTrip) {
    struct Case {
        size_t length;
        Bytes header;
    } cases[] = {
        {0, {0xC4, 0x00}},
        {3, {0xC4, 0x03}},
        {255, {0xC4, 0xFF}},
        {256, {0xC5, 0x01, 0x00}},
        {300, {0xC5, 0x01, 0x2C}},
        {65535, {0xC5, 0xFF, 0xFF}},
        {65536, {0xC6, 0x00, 0x01, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        Bytes payload = pattern(c.length);
        dvx_data_t* data = create(payload);
        ASSERT_TRUE(dvx_data_bin2msgpack(data));
        Bytes expected = c.header;
        expected.insert(expected.end(), payload.begin(), payload.end());
        EXPECT_EQ(content(data), expected) << c.length;

        ASSERT_TRUE(dvx_data_msgpack2bin(data));
        EXPECT_EQ(content(data), payload) << c.length;
        dvx_data_close(data);
    }
}

// A str header is taken like bin: fixstr A3 yields three bytes, and str 8 with length 0 yields an
// empty record. Bytes after the single object, like 99 98 after the bin 8, are dropped.
TEST(DvxData, Msgpack2binTakesBinOrStrAndIgnoresTrailingBytes) {
    struct Case {
        Bytes input;
        Bytes output;
    } cases[] = {
        {{0xA3, 'a', 'b', 'c'}, {'a', 'b', 'c'}},
        {{0xC4, 0x01, 0x55, 0x99, 0x98}, {0x55}},
        {{0xD9, 0x00}, {}},
    };
    for (const Case& c : cases) {
        dvx_data_t* data = create(c.input);
        EXPECT_TRUE(dvx_data_msgpack2bin(data));
        EXPECT_EQ(content(data), c.output);
        dvx_data_close(data);
    }
}

// Every failure must keep the same buffer pointer and content and print a warning carrying the
// unpacking error's text. The cases are too few bytes for a header or for the stated length, a
// byte msgpack does not use, and objects that are neither bin nor str, such as a positive integer
// or an array holding a bin.
TEST(DvxData, Msgpack2binFailureLeavesTheRecordUnchanged) {
    struct Case {
        Bytes input;
        const char* error;
    } cases[] = {
        {{}, "insufficient bytes"},
        {{0xC4, 0x05, 0x01}, "insufficient bytes"},
        {{0xC1}, "parse error"},
        {{0x05}, "std::bad_cast"},
        {{0x91, 0xC4, 0x00}, "std::bad_cast"},
    };
    for (const Case& c : cases) {
        dvx_data_t* data = create(c.input);
        uint8_t* before = data->data;
        bool result = true;
        std::string err = stderrOf([&] { result = dvx_data_msgpack2bin(data); });
        EXPECT_FALSE(result);
        EXPECT_EQ(data->data, before);
        EXPECT_EQ(content(data), c.input);
        EXPECT_NE(err.find(std::string("[ WARNING ] unable to unpack msgpack: ") + c.error), std::string::npos)
            << err;
        dvx_data_close(data);
    }
}

// The 200000-byte file checks that the whole content is read. An empty file gives a record with no
// buffer, like create with no bytes.
TEST(DvxData, OpenReadsWholeFilesAndReportsMissingOnes) {
    TempDir dir;
    Bytes bytes = pattern(200000);
    dvxtest::writeBytes(dir.file("big.bin"), bytes);
    dvxtest::writeBytes(dir.file("empty.bin"), {});

    dvx_data_t* big = dvx_data_open(dir.file("big.bin").c_str());
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(content(big), bytes);
    dvx_data_close(big);

    dvx_data_t* empty = dvx_data_open(dir.file("empty.bin").c_str());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->length, 0u);
    EXPECT_EQ(empty->data, nullptr);
    dvx_data_close(empty);

    std::string missing = dir.file("missing.bin");
    dvx_data_t* result = nullptr;
    std::string err = stderrOf([&] { result = dvx_data_open(missing.c_str()); });
    EXPECT_EQ(result, nullptr);
    EXPECT_NE(err.find("[ WARNING ] nu such file " + missing), std::string::npos) << err;

    // A folder opens but cannot be read: no record that pretends to be the file.
    err = stderrOf([&] { result = dvx_data_open(dir.file("").c_str()); });
    EXPECT_EQ(result, nullptr);
    EXPECT_NE(err.find("[ WARNING ] unable to read file "), std::string::npos) << err;
}

// The target starts with 100 bytes, so the byte comparison also proves that the old, longer
// content is gone.
TEST(DvxData, SaveWritesOrReportsTheFailure) {
    TempDir dir;
    dvx_data_t* data = create({1, 2, 3});
    std::string path = dir.file("out.bin");
    dvxtest::writeBytes(path, pattern(100));
    EXPECT_TRUE(dvx_data_save(data, path.c_str()));
    EXPECT_EQ(dvxtest::readBytes(path), (Bytes{1, 2, 3}));

    dvx_data_t* empty = create({});
    EXPECT_TRUE(dvx_data_save(empty, path.c_str()));
    EXPECT_TRUE(dvxtest::readBytes(path).empty());
    dvx_data_close(empty);

    // A missing folder fails when the file is opened, while /dev/full opens but fails on writing,
    // so the two cases reach different warnings.
    struct Case {
        std::string path;
        const char* warning;
    } cases[] = {
        {dir.file("no-such-folder/out.bin"), "[ WARNING ] unable to open file "},
        {"/dev/full", "[ WARNING ] unable to write file /dev/full"},
    };
    for (const Case& c : cases) {
        bool result = true;
        std::string err = stderrOf([&] { result = dvx_data_save(data, c.path.c_str()); });
        EXPECT_FALSE(result) << c.path;
        EXPECT_NE(err.find(c.warning), std::string::npos) << err;
    }
    dvx_data_close(data);
}

// A saved file is written beside its target and renamed into place: the old file keeps its permissions, and
// a full disk (a file size limit, in a child process) leaves it as it was and nothing beside it.
TEST(DvxData, SaveReplacesTheFileWhole) {
    // listing returns every name in the folder, so a leftover file beside out.bin would show up.
    TempDir dir;
    const std::string path = dir.file("out.bin");
    const auto listing = [&dir] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.file("")))
            names.push_back(entry.path().filename().string());
        return names;
    };
    dvxtest::writeBytes(path, pattern(100));
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    dvx_data_t* data = create(pattern(64 * 1024));
    EXPECT_TRUE(dvx_data_save(data, path.c_str()));
    EXPECT_EQ(dvxtest::readBytes(path), pattern(64 * 1024));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Only the permission bits are compared: the replaced file must keep the 0640 set before the
    // save.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(listing(), std::vector<std::string>{"out.bin"});

    dvxtest::writeBytes(path, pattern(100));
    // The file size limit is set in a child so it does not touch the test process. SIGXFSZ is
    // ignored there, so an oversized write fails with an error instead of killing the child. The
    // exit code is inverted: 0 means the save returned false, as it must, because 64 KiB exceeds
    // the 4096-byte limit.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(dvx_data_save(data, path.c_str()) ? 1 : 0);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save did not fail";
    // After the failed save the old 100 bytes must still be in place, with no partial file left
    // beside them.
    EXPECT_EQ(dvxtest::readBytes(path), pattern(100));
    EXPECT_EQ(listing(), std::vector<std::string>{"out.bin"});
    dvx_data_close(data);
}

TEST(DvxData, InternalFailureIsLoggedAndReturnedNotThrown) {
    // A record claiming more bytes than a bin object can hold: the function fails with an ERROR line.
    uint8_t byte = 0;
    // A length of 2^33 is beyond what the four-byte length of bin 32 can state, and the handle
    // field is null. The call must return false with an ERROR line instead of throwing, and leave
    // the record's pointer untouched.
    dvx_data_t record{&byte, size_t{1} << 33, nullptr};
    bool result = true;
    std::string err = stderrOf([&] { result = dvx_data_bin2msgpack(&record); });
    EXPECT_FALSE(result);
    EXPECT_NE(err.find("[ ERROR ] dvx_data_bin2msgpack: data too long"), std::string::npos) << err;
    EXPECT_EQ(record.data, &byte);
}

// Each null argument ends the process with a message naming the function and the argument. When
// both save arguments are null the filename is named, so it is checked before the data. A record
// built by hand with a null handle is refused by msgpack2bin.
TEST(DvxDataDeathTest, CallerErrorsStopTheProcessNamingFunctionAndArgument) {
    dvx_data_t* data = create({1});
    dvx_data_t foreign{nullptr, 0, nullptr};
    EXPECT_DEATH(dvx_data_create(nullptr, 0), "dvx_data_create: data is null");
    EXPECT_DEATH(dvx_data_open(nullptr), "dvx_data_open: filename is null");
    EXPECT_DEATH(dvx_data_save(data, nullptr), "dvx_data_save: filename is null");
    EXPECT_DEATH(dvx_data_save(nullptr, nullptr), "dvx_data_save: filename is null");
    EXPECT_DEATH(dvx_data_save(nullptr, "x"), "dvx_data_save: data is null");
    EXPECT_DEATH(dvx_data_bin2msgpack(nullptr), "dvx_data_bin2msgpack: data is null");
    EXPECT_DEATH(dvx_data_msgpack2bin(nullptr), "dvx_data_msgpack2bin: data is null");
    EXPECT_DEATH(dvx_data_msgpack2bin(&foreign), "dvx_data_msgpack2bin: data handle is null");
    EXPECT_DEATH(_dvx_data_open(nullptr), "_dvx_data_open: data is null");
    dvx_data_close(data);
}
