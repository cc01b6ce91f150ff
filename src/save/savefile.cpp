/*
 * Reads, replaces, sets aside and removes save files through POSIX calls, turning failures into
 * text and an errno. Reading collects bounded chunks and hands them to decode(). Writing runs the
 * other way: encode(), then a private temporary file that is flushed and renamed over the target,
 * so readers of the path meet the old content or the new, not a mixture. Temporary names carry the
 * writer's process id, which removestaletemps() later parses to tell a dead writer's leftovers
 * from a live one's; the name format in those two functions must therefore change together.
 */
#include "save/savefile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "save/codec.h"

namespace save {

namespace {

std::string syserr(const std::string& what, const std::filesystem::path& p, int err) {
    return what + " " + p.string() + ": " + std::strerror(err);
}

bool report(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

std::filesystem::path folderof(const std::filesystem::path& path) {
    auto dir = path.parent_path();
    // A bare name such as "save.dat" has an empty parent, and open("") would fail, so the current
    // folder stands in.
    return dir.empty() ? std::filesystem::path(".") : dir;
}

// Makes a rename or a new file in dir survive a power cut. Some file systems cannot sync a
// folder (EINVAL); their renames are as durable as they get.
int syncfolder(const std::filesystem::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int err = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return err == EINVAL ? 0 : err;
}

class fdcloser {
  public:
    explicit fdcloser(int fd) : fd_(fd) {}
    ~fdcloser() {
        if (fd_ >= 0) ::close(fd_);
    }
    fdcloser(const fdcloser&) = delete;
    fdcloser& operator=(const fdcloser&) = delete;
    // Closes now, reporting the error a delayed write may only show here.
    int close() {
        const int r = ::close(fd_);
        // Cleared even when close() failed, so that the destructor cannot close the number a
        // second time after another open has taken it.
        fd_ = -1;
        return r == 0 ? 0 : errno;
    }

  private:
    int fd_;
};

}  // namespace

std::filesystem::path savepath(const std::filesystem::path& folder) {
    return folder / "save.dat";
}

bool saveexists(const std::filesystem::path& path) {
    struct stat st;
    // lstat does not follow links, so a dangling symbolic link counts as present.
    return ::lstat(path.c_str(), &st) == 0;
}

ReadResult readsavefile(const std::filesystem::path& path) {
    ReadResult result;
    // Non-blocking, so that a FIFO or a device at the path cannot hold the reader.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT) return result;
        result.status = readstatus::ioerror;
        result.error = syserr("cannot open", path, err);
        result.oserror = err;
        return result;
    }
    fdcloser closer(fd);
    struct stat st;
    // A folder opens read-only without error, so it is caught here. oserror stays 0, which
    // playerreason() words as something else being in the save's place.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        result.status = readstatus::ioerror;
        result.error = "cannot read " + path.string() + ": not a regular file";
        return result;
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[4096];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            result.status = readstatus::ioerror;
            result.oserror = errno;
            result.error = syserr("cannot read", path, result.oserror);
            return result;
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + n);
        // Checked per chunk, so a huge or growing file costs at most 4096 bytes beyond the limit;
        // exactly 1048576 bytes still pass.
        if (bytes.size() > kMaxSaveFileBytes) {
            result.status = readstatus::unreadable;
            result.error = path.string() + ": larger than " + std::to_string(kMaxSaveFileBytes) +
                           " bytes, not a save file";
            return result;
        }
    }
    DecodeResult decoded = decode(bytes);
    if (!decoded.record) {
        result.status = readstatus::unreadable;
        result.error = path.string() + ": " + decoded.error;
        return result;
    }
    result.status = readstatus::ok;
    result.record = std::move(decoded.record);
    return result;
}

std::string playerreason(int oserror) {
    switch (oserror) {
        case ENOSPC:
            return "no space left on the disk";
        case EDQUOT:
            return "your disk quota is used up";
        case EROFS:
            return "the disk is read-only";
        case EACCES:
        case EPERM:
            return "the save folder may not be written";
        case EIO:
            return "the disk reported an error";
        case 0:
            return "something other than a save file is in its place";
        default: {
            std::string text = std::strerror(oserror);
            // Lowering the first letter of the system's text matches the phrases above.
            if (!text.empty()) text[0] = static_cast<char>(std::tolower(text[0]));
            return text;
        }
    }
}

bool writesavefile(const std::filesystem::path& path, const SaveRecord& record, std::string* error,
                   int* oserror) {
    const std::vector<std::uint8_t> bytes = encode(record);
    return writeatomically(path, bytes, error, oserror);
}

bool writeatomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                     std::string* error, int* oserror) {
    auto fail = [&](std::string message, int err) {
        if (oserror) *oserror = err;
        return report(error, std::move(message));
    };
    const std::filesystem::path dir = folderof(path);

    // A name of our own, so two writers never share a temporary file; a stale one left by a
    // killed writer is skipped.
    std::filesystem::path temp;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temp = path;
        temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        // O_EXCL makes creation fail on a taken name instead of opening it. The umask narrows
        // 0666, and the mode of the file being replaced is not carried over.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a taken name earns another try: attempts 0 to 100 give 101 names, then EEXIST is
        // reported like other errors.
        if (const int err = errno; fd < 0 && (err != EEXIST || attempt >= 100))
            return fail(syserr("cannot create", temp, err), err);
    }
    fdcloser closer(fd);
    // The error number comes in by value, so the close and unlink in here cannot change what is
    // reported.
    auto abandon = [&](const std::string& what, int err) {
        closer.close();
        ::unlink(temp.c_str());
        return fail(syserr(what, temp, err), err);
    };
    // write() may take less than asked: of 300 bytes, 100 written leaves done at 100 and the next
    // call offers the other 200. An empty span skips the loop and yields an empty file.
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return abandon("cannot write", errno);
        }
        done += static_cast<std::size_t>(n);
    }
    // The data must reach the disk before the rename; otherwise a power cut could leave path
    // naming a file with missing content.
    if (::fsync(fd) != 0) return abandon("cannot flush", errno);
    if (const int err = closer.close()) {
        ::unlink(temp.c_str());
        return fail(syserr("cannot close", temp, err), err);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return fail(syserr("cannot replace", path, err), err);
    }
    // path already holds the new bytes here; a failure means only that the rename may not outlast
    // a power cut.
    if (const int err = syncfolder(dir))
        return fail(syserr("saved, but cannot flush the folder", dir, err), err);
    return true;
}

std::optional<std::filesystem::path> moveunreadableaside(
    const std::filesystem::path& path, std::string* error,
    std::chrono::system_clock::time_point now) {
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm utc{};
    ::gmtime_r(&t, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    const std::string base = path.filename().string() + ".unreadable-" + stamp;

    // Files set aside within one second share a stamp: the first gets base, the next base-2, and
    // so on up to base-1000.
    for (int n = 1; n <= 1000; ++n) {
        const std::filesystem::path aside =
            path.parent_path() / (n == 1 ? base : base + "-" + std::to_string(n));
        // RENAME_NOREPLACE: an earlier file kept aside must never be overwritten.
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) {
            // Best effort: after a power cut the file may show under its old name again,
            // which loses nothing.
            syncfolder(folderof(path));
            return aside;
        }
        if (errno == EEXIST) continue;
        if (errno == EINVAL || errno == ENOSYS) {
            // File systems without the no-replace rename: a hard link fails on a taken name.
            if (::link(path.c_str(), aside.c_str()) == 0) {
                ::unlink(path.c_str());
                syncfolder(folderof(path));
                return aside;
            }
            if (errno == EEXIST) continue;
        }
        report(error, syserr("cannot move aside", path, errno));
        return std::nullopt;
    }
    report(error, "cannot move aside " + path.string() + ": every name for " + base + " is taken");
    return std::nullopt;
}

std::vector<std::string> removestaletemps(const std::filesystem::path& folder) {
    std::vector<std::string> removed;
    const std::string prefix = savepath(folder).filename().string() + ".tmp-";
    std::error_code ec;
    // The error_code forms end the loop instead of throwing, so a folder that cannot be opened
    // gives an empty list.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        // "<pid>-<n>", both whole numbers.
        const char* p = name.c_str() + prefix.size();
        char* dash = nullptr;
        errno = 0;
        // For save.dat.tmp-1234-0, p starts at 1234-0, pid becomes 1234 and dash points at -0.
        const long pid = std::strtol(p, &dash, 10);
        // An overflowing number shows up in errno, hence the reset above. Zero and negative ids
        // are refused because kill() takes those as process groups.
        if (dash == p || *dash != '-' || errno != 0 || pid <= 0) continue;
        char* tail = nullptr;
        std::strtol(dash + 1, &tail, 10);
        if (tail == dash + 1 || *tail != '\0') continue;
        // A live writer (a savetool run, say) keeps its file.
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        // Reached only when kill() reported ESRCH, no such process; EPERM means the process
        // exists, so its file is kept. A failed unlink leaves the name out of the result.
        if (::unlink(it->path().c_str()) == 0) removed.push_back(name);
    }
    return removed;
}

bool deletesavefile(const std::filesystem::path& path, std::string* error) {
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
    return report(error, syserr("cannot delete", path, errno));
}

}  // namespace save
