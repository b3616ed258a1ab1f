// SPDX-License-Identifier: MIT
#include "commands/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tsc {

namespace {

std::string Why(int error) { return std::strerror(error); }

// All of `bytes` into `fd`, or the errno of the write that failed.
int WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

// A pipe or a device: written into, never renamed over.
std::string WriteInto(const std::string& path, std::string_view bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return Why(errno);
    const int error = WriteAll(fd, bytes);
    const int closed = ::close(fd) == 0 ? 0 : errno;
    if (error != 0)
        return Why(error);
    return closed != 0 ? Why(closed) : std::string();
}

// The file a name leads to through any symbolic links, where it exists.
std::string Resolved(const std::string& path)
{
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr)
        return path;
    std::string resolved = real;
    std::free(real);
    return resolved;
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A name for the new file beside `path`, created empty: with the old file's
// permissions, or those open(2) gives a new file under the umask.
int CreateBeside(const std::string& path, const struct stat* old, std::string& temporary)
{
    const std::string stem =
        FolderOf(path) + "/." + path.substr(path.rfind('/') + 1) + "." + std::to_string(::getpid()) + ".";
    for (int attempt = 0;; ++attempt) {
        temporary = stem + std::to_string(attempt) + ".part";
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                              old != nullptr ? S_IRUSR | S_IWUSR : 0666);
        if (fd >= 0 || errno != EEXIST || attempt == 100)
            return fd;
    }
}

// The new file beside the old one, renamed over it once whole.
std::string ReplaceWhole(const std::string& path, std::string_view bytes, const struct stat* old)
{
    std::string temporary;
    const int fd = CreateBeside(path, old, temporary);
    if (fd < 0)
        return Why(errno);
    int error = WriteAll(fd, bytes);
    if (error == 0 && old != nullptr && ::fchmod(fd, old->st_mode & 0777) != 0)
        error = errno;
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        return Why(error);
    }
    return {};
}

} // namespace

std::string WriteFileWhole(const std::string& path, std::string_view bytes)
{
    if (path.empty())
        return Why(ENOENT);
    struct stat s {};
    if (::stat(path.c_str(), &s) != 0) {
        if (errno != ENOENT)
            return Why(errno);
        struct stat link {};
        // A link to nothing: writing through it would create a file elsewhere.
        if (::lstat(path.c_str(), &link) == 0)
            return "a symbolic link to a file that does not exist";
        return ReplaceWhole(path, bytes, nullptr);
    }
    if (S_ISFIFO(s.st_mode) || S_ISCHR(s.st_mode))
        return WriteInto(path, bytes);
    if (S_ISDIR(s.st_mode))
        return Why(EISDIR);
    if (!S_ISREG(s.st_mode))
        return "not a regular file";
    // Only a file this user may write is replaced, as open(2) would have it.
    if (::access(path.c_str(), W_OK) != 0)
        return Why(errno);
    return ReplaceWhole(Resolved(path), bytes, &s);
}

} // namespace tsc
