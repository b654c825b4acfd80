/*
 * Reads a whole file into a string within a byte limit, refusing anything that is not a regular
 * file so that a FIFO or device path cannot block the caller. Each failure returns nullopt and
 * leaves a message in `error`, and Descriptor closes the descriptor on every return path.
 */
#include "platform/foundation/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Owns one descriptor and closes it when destroyed; copying is deleted so that it is closed only
// once.
class Descriptor {
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

std::string tooLarge(size_t limit)
{
    return "the file is larger than the limit of " + std::to_string(limit) + " bytes";
}

} // namespace

std::optional<std::string> RegularFile::contents(const std::string& path, size_t maximumBytes, std::string& error, const std::function<bool()>& keepReading)
{
    // c_str() would end the path at an embedded NUL, so such a path is refused rather than opening
    // a shorter one.
    if (path.find('\0') != std::string::npos) {
        error = "a path holds no NUL";
        return std::nullopt;
    }
    // O_NONBLOCK: opening a FIFO with no writer would otherwise wait for one.
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    struct stat status {};
    // fstat on the open descriptor checks the file actually opened, not whatever the path names by
    // then.
    if (::fstat(file.get(), &status) != 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    if (!S_ISREG(status.st_mode)) {
        error = path + " is not a regular file";
        return std::nullopt;
    }
    if (static_cast<unsigned long long>(status.st_size) > maximumBytes) {
        error = tooLarge(maximumBytes);
        return std::nullopt;
    }
    std::string data;
    char buffer[1 << 16];
    for (;;) {
        if (keepReading && !keepReading()) {
            error = "cancelled";
            return std::nullopt;
        }
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            error = "cannot read " + path + ": " + std::strerror(errno);
            return std::nullopt;
        }
        if (count == 0)
            return data;
        // The file may have grown since fstat.
        if (static_cast<size_t>(count) > maximumBytes - data.size()) {
            error = tooLarge(maximumBytes);
            return std::nullopt;
        }
        data.append(buffer, static_cast<size_t>(count));
    }
}
