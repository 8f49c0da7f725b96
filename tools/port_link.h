#pragma once

// A name for the device that outlives it: a symbolic link, pointed at each pseudo-terminal the
// simulator opens, whose number the kernel may hand out anew.

#include <string>
#include <utility>

namespace sim {

class PortLink {
public:
    explicit PortLink(std::string path)
        : path_(std::move(path))
    {
    }
    ~PortLink() { remove(); }
    PortLink(const PortLink&) = delete;
    PortLink& operator=(const PortLink&) = delete;

    // Points the link at `device`, in one step when it points elsewhere; anything at the path
    // but a link is left alone. Prints why not.
    bool point_to(const std::string& device);
    // Gone, as the device node of an unplugged adapter is.
    void remove();
    const std::string& path() const { return path_; }

private:
    std::string path_;
    bool made_ = false;
};

} // namespace sim
