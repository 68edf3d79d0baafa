// Each test process of the bridge moves into a network namespace of its own, with only its own
// loopback interface, before main() starts any thread: the client's port 14804 is fixed, and
// this keeps tests running in parallel (or in another build folder, or a client running on the
// machine) from meeting on it. Where namespaces are not permitted the tests share the host's
// loopback and rely on the CTest lock.

#include <cstdio>
#include <cstring>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

bool BringLoopbackUp()
{
    const int control = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (control < 0)
        return false;
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ::ioctl(control, SIOCGIFFLAGS, &request) == 0;
    if (up)
    {
        request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP | IFF_RUNNING);
        up = ::ioctl(control, SIOCSIFFLAGS, &request) == 0;
    }
    ::close(control);
    return up;
}

bool EnterPrivateLoopback()
{
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0 && ::unshare(CLONE_NEWNET) != 0)
        return false;
    return BringLoopbackUp();
}

const bool kPrivateLoopback = []
{
    const bool entered = EnterPrivateLoopback();
    if (!entered)
        std::fprintf(stderr, "note: bridge tests share the machine's loopback (no network namespace)\n");
    return entered;
}();

} // namespace
