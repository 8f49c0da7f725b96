/*
 * Keeps one symbolic link naming the current device: each new target is swapped in by rename, and
 * the link is deleted only by an object that made it.
 */
#include "port_link.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace sim {

bool PortLink::point_to(const std::string& device)
{
    struct stat status {};
    if (lstat(path_.c_str(), &status) == 0 && !S_ISLNK(status.st_mode)) {
        std::fprintf(stderr, "tavro-sim: %s exists and is not a link\n", path_.c_str());
        return false;
    }
    // A link made beside it and renamed over it: a reader never finds the name missing.
    const std::string next = path_ + ".new";
    const bool linked = ::symlink(device.c_str(), next.c_str()) == 0;
    if (!linked || ::rename(next.c_str(), path_.c_str()) != 0) {
        std::fprintf(stderr, "tavro-sim: cannot link %s to %s: %s\n", path_.c_str(), device.c_str(),
                     std::strerror(errno));
        if (linked)
            ::unlink(next.c_str());
        return false;
    }
    made_ = true;
    return true;
}

void PortLink::remove()
{
    // Without an earlier successful point_to() nothing is deleted, so a file found at the path
    // survives the destructor; clearing made_ makes a repeated call harmless.
    if (made_)
        ::unlink(path_.c_str());
    made_ = false;
}

} // namespace sim
