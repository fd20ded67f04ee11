// The serial channel and the link layer against an independent peer written in python, over a pair
// of linked pseudo-terminals made by socat.
#include "com/irbt/LinkLayer.h"
#include "com/irbt/PhysSerialLayer.h"
#include "support/RecordingReceivers.h"
#include "support/SourcePath.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

using namespace dvx::com::irbt;
using dvxtest::Bytes;

// Passed to posix_spawn so the child processes get the test's environment.
extern char** environ;

namespace {

// A child process started from an absolute path, since posix_spawn does not search PATH; pid is -1
// when spawning fails. A child that is still running at destruction is sent SIGTERM and reaped.
class Process {
public:
    // argv points into args, which lives for the whole call.
    explicit Process(std::vector<std::string> args) {
        std::vector<char*> argv;
        for (auto& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
            pid = -1;
        }
    }
    ~Process() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
    // The exit status, or -1 when it does not end in time.
    int wait(std::chrono::milliseconds limit) {
        // Polls with WNOHANG every 10 ms. Once the child is reaped, pid becomes -1 so the
        // destructor sends no signal. A child ended by a signal also yields -1.
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }
    pid_t pid = -1;
};

// Waits up to 300 × 10 ms = 3 s for socat to create the link.
bool waitForPath(const std::string& path) {
    for (int i = 0; i < 300 && !std::filesystem::exists(path); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::filesystem::exists(path);
}

} // namespace

// socat links two raw pseudo-terminals without echo; this side's channel uses one and the python
// peer the other. As the expectations show, the peer first sends "hello", then answers each
// payload with its bytes reversed, and exits with 0 after "bye".
TEST(PhysSerialLayer, ExchangesLinkFramesWithAnIndependentPeer) {
    if (!std::filesystem::exists("/usr/bin/socat")) {
        GTEST_SKIP() << "socat is not installed";
    }
    dvxtest::TempDir dir;
    const std::string ours = dir.file("ours"), theirs = dir.file("theirs");
    Process socat({"/usr/bin/socat", "pty,raw,echo=0,link=" + ours, "pty,raw,echo=0,link=" + theirs});
    ASSERT_TRUE(waitForPath(ours) && waitForPath(theirs));

    PhysSerialLayer channel(ours);
    LinkLayer link(&channel);
    dvxtest::LinkRecorder receiver;
    channel.setReceiver(&link);
    link.start(&receiver);
    ASSERT_TRUE(channel.connect());

    Process peer({"/usr/bin/python3", dvxtest::besideSource(__FILE__, "serial_peer.py").string(), theirs});
    ASSERT_TRUE(receiver.waitFor(1));
    EXPECT_EQ(receiver.frames().at(0), (Bytes{'h', 'e', 'l', 'l', 'o'}));

    // i * 13 cut to 8 bits is zero only when i is a multiple of 256, so this payload holds zeros
    // at 0 and 256.
    Bytes withZeros(300);
    for (std::size_t i = 0; i < withZeros.size(); ++i) {
        withZeros[i] = static_cast<std::uint8_t>(i * 13);
    }
    const std::vector<Bytes> payloads = {{}, {0x11, 0x00, 0x22}, Bytes(252, 0x01), withZeros};
    // One frame at a time: an answer arriving while this side still sends would be dropped.
    for (std::size_t i = 0; i < payloads.size(); ++i) {
        Bytes sent = payloads[i];
        link.linkSend(&sent);
        // Frame 0 is "hello", so after payload i the recorder must hold 2 + i frames.
        ASSERT_TRUE(receiver.waitFor(2 + i)) << "no answer to payload " << i;
    }
    const auto frames = receiver.frames();
    for (std::size_t i = 0; i < payloads.size(); ++i) {
        // Answer i sits at frames[i + 1] because the greeting comes first; the empty payload
        // expects an empty answer.
        EXPECT_EQ(frames.at(i + 1), Bytes(payloads[i].rbegin(), payloads[i].rend())) << "payload " << i;
    }
    EXPECT_TRUE(receiver.errors().empty());

    Bytes bye{'b', 'y', 'e'};
    link.linkSend(&bye);
    EXPECT_EQ(peer.wait(std::chrono::seconds(5)), 0);
    channel.interrupt();
}
