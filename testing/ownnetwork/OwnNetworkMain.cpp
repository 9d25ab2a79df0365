// Starts a test in a network of its own: a new network namespace whose only
// interface is a loopback of its own.  The system's ports are fixed, so two
// tests that start the programs would otherwise take each other's ports;
// each in its own network, they run side by side and nothing outside reaches
// them.
//
//   zyn_own_network <program> [arguments...]   runs the program in it
//   zyn_own_network --probe                    only tells whether it can
//
// As root the namespace is made directly.  Otherwise a user namespace comes
// with it, mapping the user onto itself, so the test keeps its own identity
// (and no privilege) once the program starts.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool writeWholeFile(const char *path, const std::string &text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return written;
}

bool enterUserAndNetworkNamespaces()
{
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
        return false;
    return writeWholeFile("/proc/self/setgroups", "deny")
        && writeWholeFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1")
        && writeWholeFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1");
}

bool enterNetworkNamespace()
{
    if (::unshare(CLONE_NEWNET) == 0)
        return true;
    return errno == EPERM && enterUserAndNetworkNamespaces();
}

bool bringLoopbackUp()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    ifreq request {};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    if (up) {
        request.ifr_flags |= IFF_UP;
        up = ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    }
    ::close(fd);
    return up;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <program> [arguments...] | --probe\n", argv[0]);
        return 2;
    }
    if (!enterNetworkNamespace() || !bringLoopbackUp()) {
        std::fprintf(stderr, "%s: no network of its own: %s\n", argv[0], std::strerror(errno));
        return 1;
    }
    if (std::strcmp(argv[1], "--probe") == 0)
        return 0;
    ::execvp(argv[1], argv + 1);
    std::fprintf(stderr, "%s: cannot start %s: %s\n", argv[0], argv[1], std::strerror(errno));
    return 127;
}
