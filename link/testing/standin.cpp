// A stand-in for liblink.so.13 that serves one emulated adapter instead of the USB bus, so that a program
// built against the link library can be tried without hardware: put the folder of this library first in the
// library path. The adapter's infrared channel is carried to the terminal named by MX9_LINK_STANDIN_IR (the
// DVX device simulator's pseudo-terminal); without it the adapter's infrared channel stays silent.
#include "emulated_adapter.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <termios.h>
#include <unistd.h>

namespace {

struct StandIn {
    StandIn() {
        bus.use_real_time(true);
        adapter = bus.add({.proc_id = 0x4D58390000000001ULL});
        const char* peer = std::getenv("MX9_LINK_STANDIN_IR");
        if (peer == nullptr || *peer == '\0') {
            return;
        }
        fd = ::open(peer, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            std::fprintf(stderr, "link stand-in: cannot open %s\n", peer);
            return;
        }
        termios raw{};
        if (::tcgetattr(fd, &raw) == 0) {
            ::cfmakeraw(&raw);
            ::tcsetattr(fd, TCSANOW, &raw);
        }
        // The emulated adapter hands over what it holds after this many milliseconds without new bytes.
        adapter->set_flush_ms(8);
        adapter->carry(linkemu::Ir, fd);
    }
    ~StandIn() {
        if (fd >= 0) {
            adapter->carry(linkemu::Ir, -1);
            ::close(fd);
        }
    }

    linkemu::Bus bus;
    std::shared_ptr<linkemu::Adapter> adapter;
    int fd = -1;
};

// Made when the library is loaded, before any link function can be called.
StandIn standIn;

} // namespace
