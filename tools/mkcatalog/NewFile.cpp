#include "NewFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#ifdef _WIN32
#include <windows.h>

#include "kit/kithelper/utf.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>  // renameat2
#endif

namespace mkcatalog {

namespace {

// A few names are tried: one left by an install that was stopped is not
// taken, nor one another program made meanwhile.
constexpr int kNamesTried = 100;

// A name of the install's own beside `path`: for the new file ("new"), or
// for the file it replaces on its way out ("old").
std::string nameTried(const std::string& path, const char* what, int n, unsigned long process) {
    return path + "." + what + "-" + std::to_string(process) + "-" + std::to_string(n);
}

// The new file, written whole under a name of its own; `error` says why not.
struct Written {
    std::string name;
    std::string error;
};

}  // namespace

#ifdef _WIN32

namespace {

std::wstring wide(const std::string& utf8) {
    return kit::kithelper::utf::toUtf16<wchar_t>(utf8, kit::kithelper::utf::Malformed::Replace);
}

std::string systemError(DWORD error) { return "system error " + std::to_string(error); }

struct HandleCloser {
    void operator()(HANDLE h) const noexcept { CloseHandle(h); }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

UniqueHandle handleOf(HANDLE h) { return UniqueHandle(h == INVALID_HANDLE_VALUE ? nullptr : h); }

bool taken(DWORD error) { return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS; }

Written writeNew(const std::string& path, const void* bytes, size_t size) {
    Written w;
    UniqueHandle file;
    for (int n = 0; n < kNamesTried && !file; ++n) {
        w.name = nameTried(path, "new", n, GetCurrentProcessId());
        // CREATE_NEW makes nothing through a name that exists, a link that
        // leads nowhere included.
        file = handleOf(CreateFileW(wide(w.name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (const DWORD error = file ? ERROR_SUCCESS : GetLastError(); !file && !taken(error))
            return {w.name, w.name + " cannot be made: " + systemError(error)};
    }
    if (!file) return {{}, "no new file could be made beside " + path};
    const auto* at = static_cast<const unsigned char*>(bytes);
    for (size_t left = size; left > 0 && w.error.empty();) {
        // WriteFile takes at most a DWORD of bytes a call.
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(left, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file.get(), at, chunk, &written, nullptr) || written == 0) {
            w.error = w.name + " cannot be written: " + systemError(GetLastError());
        } else {
            at += written;
            left -= written;
        }
    }
    if (w.error.empty() && !FlushFileBuffers(file.get()))
        w.error = w.name + " cannot be written: " + systemError(GetLastError());
    file.reset();
    if (!w.error.empty()) DeleteFileW(wide(w.name).c_str());
    return w;
}

// What a file is, and what says whether it changed: its data, its size, and
// its change time, which a rename, a new name, a lost name or a write moves.
struct Stamp {
    BY_HANDLE_FILE_INFORMATION info{};
    LARGE_INTEGER changed{};
};

bool stampOf(HANDLE h, Stamp& stamp) {
    FILE_BASIC_INFO basic{};
    if (!GetFileInformationByHandle(h, &stamp.info) ||
        !GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic))
        return false;
    stamp.changed = basic.ChangeTime;
    return true;
}

bool sameFile(const Stamp& a, const Stamp& b) {
    return a.info.dwVolumeSerialNumber == b.info.dwVolumeSerialNumber &&
           a.info.nFileIndexHigh == b.info.nFileIndexHigh && a.info.nFileIndexLow == b.info.nFileIndexLow;
}

bool unchanged(const Stamp& now, const Stamp& found) {
    return sameFile(now, found) && now.info.nNumberOfLinks == 1 && now.info.nFileSizeHigh == found.info.nFileSizeHigh &&
           now.info.nFileSizeLow == found.info.nFileSizeLow &&
           CompareFileTime(&now.info.ftLastWriteTime, &found.info.ftLastWriteTime) == 0 &&
           now.changed.QuadPart == found.changed.QuadPart;
}

// Renames the file `h` reaches (opened with DELETE access) to `to`, never
// over a name that exists.
bool renameHandle(HANDLE h, const std::wstring& to) {
    const size_t bytes = sizeof(FILE_RENAME_INFO) + to.size() * sizeof(wchar_t);
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[bytes]());
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.get());
    info->ReplaceIfExists = FALSE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(to.size() * sizeof(wchar_t));
    std::memcpy(info->FileName, to.c_str(), (to.size() + 1) * sizeof(wchar_t));
    return SetFileInformationByHandle(h, FileRenameInfo, info, static_cast<DWORD>(bytes));
}

// Whether the name leads to the very file `h` reaches.
bool leadsTo(const std::wstring& name, HANDLE h) {
    Stamp there, held;
    const UniqueHandle named = handleOf(
        CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return named && stampOf(named.get(), there) && stampOf(h, held) && sameFile(there, held);
}

}  // namespace

struct Found::Held {
    UniqueHandle file;
    Stamp found;
};

Found::Found(const std::string& path) {
    // Read only, and shared with readers and writers (SQLite among them),
    // but not with a rename or a delete: no other program renames the file,
    // or another file over its name, while it is held. A link is opened
    // itself.
    auto held = std::make_unique<Held>();
    held->file = handleOf(CreateFileW(wide(path).c_str(), FILE_READ_DATA | FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!held->file) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            absent_ = true;
        else
            refused_ = "cannot be opened (" + systemError(error) + ")";
        return;
    }
    if (GetFileType(held->file.get()) != FILE_TYPE_DISK)
        refused_ = "is a named pipe or a device, not a file";
    else if (!stampOf(held->file.get(), held->found))
        refused_ = "cannot be looked at (" + systemError(GetLastError()) + ")";
    else if (held->found.info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        refused_ = "is a folder, not a file";
    else if (held->found.info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        refused_ = "is a link to another file";
    else if (held->found.info.nNumberOfLinks != 1)
        refused_ = "is a second name of another file";
    else
        held_ = std::move(held);
}

std::string Found::read(uint64_t offset, size_t count) const {
    std::string bytes(count, '\0');
    DWORD got = 0;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    const DWORD asked = static_cast<DWORD>(std::min<size_t>(count, 1u << 30));
    if (!held_ || !ReadFile(held_->file.get(), bytes.data(), asked, &got, &at)) got = 0;
    bytes.resize(got);
    return bytes;
}

Placed putInPlace(const std::string& path, Found& found, const void* bytes, size_t size) {
    const Written made = writeNew(path, bytes, size);
    if (!made.error.empty()) return {Placed::Failed, made.error};
    const std::wstring madeName = wide(made.name), name = wide(path);
    auto dropMade = [&](Placed placed) {
        DeleteFileW(madeName.c_str());
        return placed;
    };
    // MoveFileEx without MOVEFILE_REPLACE_EXISTING puts nothing over a name that exists.
    auto moveIn = [&] { return MoveFileExW(madeName.c_str(), name.c_str(), MOVEFILE_WRITE_THROUGH) != 0; };
    if (!found.held_) {
        if (moveIn()) return {Placed::Done, {}};
        const DWORD error = GetLastError();
        return dropMade(taken(error) ? Placed{Placed::Changed, {}}
                                     : Placed{Placed::Failed,
                                              made.name + " cannot be renamed to " + path + ": " + systemError(error)});
    }
    // The file found is let go of, and opened again to be renamed: a handle
    // that may rename it needs every other handle of the file to share a
    // rename, and the one that held it shared none. This one shares none
    // either, so from its open on no other program renames the file, or
    // another file over its name, or has it open to write it (SQLite, which
    // shares no rename, included): what it opens is what is checked.
    const Stamp foundStamp = found.held_->found;
    found.held_.reset();
    const UniqueHandle old =
        handleOf(CreateFileW(name.c_str(), DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!old) {
        const DWORD error = GetLastError();
        if (error == ERROR_SHARING_VIOLATION)
            return dropMade(
                {Placed::InUse, "it is open there, and not replaced under it (" + systemError(error) + ")"});
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return dropMade({Placed::Changed, {}});
        return dropMade({Placed::Failed, path + " cannot be opened to be replaced: " + systemError(error)});
    }
    Stamp now;
    if (!stampOf(old.get(), now) || !unchanged(now, foundStamp)) return dropMade({Placed::Changed, {}});
    // Out of the way first, renamed through its handle: the file renamed is
    // the file checked. Under Wine, which renames through the name the
    // handle was opened with, a program of the host may have put another
    // file there meanwhile: the file renamed is checked again, and put back
    // when it is not the one found.
    std::string aside;
    bool moved = false;
    DWORD error = ERROR_SUCCESS;
    for (int n = 0; n < kNamesTried && !moved; ++n) {
        aside = nameTried(path, "old", n, GetCurrentProcessId());
        moved = renameHandle(old.get(), wide(aside));
        error = moved ? ERROR_SUCCESS : GetLastError();
        if (!moved && !taken(error)) break;
    }
    if (!moved) return dropMade({Placed::Failed, path + " cannot be renamed out of the way: " + systemError(error)});
    const std::wstring asideName = wide(aside);
    if (!leadsTo(asideName, old.get())) {
        const bool back = MoveFileExW(asideName.c_str(), name.c_str(), 0) != 0;
        return dropMade({Placed::Changed, back ? std::string() : "what had the name is left as " + aside});
    }
    if (!moveIn()) {
        // Another program made a file of the name in the moment it had none.
        error = GetLastError();
        const bool back = renameHandle(old.get(), name);
        const std::string left = back ? std::string() : "the file found is left as " + aside;
        if (taken(error)) return dropMade({Placed::Changed, left});
        return dropMade({Placed::Failed, made.name + " cannot be renamed to " + path + ": " + systemError(error) +
                                             (left.empty() ? "" : "; " + left)});
    }
    FILE_DISPOSITION_INFO gone{};
    gone.DeleteFile = TRUE;
    if (!SetFileInformationByHandle(old.get(), FileDispositionInfo, &gone, sizeof gone))
        return {Placed::Done, "the file it replaced is left as " + aside + " (" + systemError(GetLastError()) + ")"};
    return {Placed::Done, {}};
}

#else

namespace {

Written writeNew(const std::string& path, const void* bytes, size_t size) {
    Written w;
    int fd = -1;
    for (int n = 0; n < kNamesTried && fd < 0; ++n) {
        w.name = nameTried(path, "new", n, static_cast<unsigned long>(::getpid()));
        // As SQLite makes a database: readable by all, written by the owner.
        fd = ::open(w.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) return {w.name, w.name + " cannot be made: " + std::strerror(errno)};
    }
    if (fd < 0) return {{}, "no new file could be made beside " + path};
    const auto* at = static_cast<const unsigned char*>(bytes);
    for (size_t left = size; left > 0 && w.error.empty();) {
        const ssize_t written = ::write(fd, at, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            w.error = w.name + " cannot be written: " + std::strerror(written < 0 ? errno : EIO);
        } else {
            at += written;
            left -= static_cast<size_t>(written);
        }
    }
    if (w.error.empty() && ::fsync(fd) != 0) w.error = w.name + " cannot be written: " + std::strerror(errno);
    if (::close(fd) != 0 && w.error.empty()) w.error = w.name + " cannot be written: " + std::strerror(errno);
    if (!w.error.empty()) ::unlink(w.name.c_str());
    return w;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool sameData(const struct stat& a, const struct stat& b) {
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// The change time moves with a write, a rename, and a name given or taken
// away: unchanged, the file kept its one name all along.
bool unchanged(const struct stat& now, const struct stat& found) {
    return sameFile(now, found) && sameData(now, found) && now.st_nlink == 1 &&
           now.st_ctim.tv_sec == found.st_ctim.tv_sec && now.st_ctim.tv_nsec == found.st_ctim.tv_nsec;
}

bool exchange(const std::string& a, const std::string& b) {
    return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

}  // namespace

struct Found::Held {
    int fd = -1;
    struct stat found {};
    ~Held() {
        if (fd >= 0) ::close(fd);
    }
};

Found::Found(const std::string& path) {
    // A link is not followed, and a named pipe not waited at.
    auto held = std::make_unique<Held>();
    held->fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (held->fd < 0) {
        if (errno == ENOENT)
            absent_ = true;
        else
            refused_ = errno == ELOOP ? std::string("is a link to another file")
                                      : std::string("cannot be opened: ") + std::strerror(errno);
        return;
    }
    if (::fstat(held->fd, &held->found) != 0)
        refused_ = std::string("cannot be looked at: ") + std::strerror(errno);
    else if (S_ISDIR(held->found.st_mode))
        refused_ = "is a folder, not a file";
    else if (!S_ISREG(held->found.st_mode))
        refused_ = "is a named pipe, a socket or a device, not a file";
    else if (held->found.st_nlink != 1)
        refused_ = "is a second name of another file";
    else
        held_ = std::move(held);
}

std::string Found::read(uint64_t offset, size_t count) const {
    std::string bytes(count, '\0');
    ssize_t got = -1;
    if (held_) {
        do {
            got = ::pread(held_->fd, bytes.data(), count, static_cast<off_t>(offset));
        } while (got < 0 && errno == EINTR);
    }
    bytes.resize(got < 0 ? 0 : static_cast<size_t>(got));
    return bytes;
}

Placed putInPlace(const std::string& path, Found& found, const void* bytes, size_t size) {
    const Written made = writeNew(path, bytes, size);
    if (!made.error.empty()) return {Placed::Failed, made.error};
    auto dropMade = [&](Placed placed) {
        ::unlink(made.name.c_str());
        return placed;
    };
    if (!found.held_) {
        if (::renameat2(AT_FDCWD, made.name.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0)
            return {Placed::Done, {}};
        const int error = errno;
        return dropMade(error == EEXIST ? Placed{Placed::Changed, {}}
                                        : Placed{Placed::Failed, made.name + " cannot be renamed to " + path + ": " +
                                                                     std::strerror(error)});
    }
    const std::unique_ptr<Found::Held> held = std::move(found.held_);
    struct stat now {};
    struct stat named {};
    struct stat madeFile {};
    if (::fstat(held->fd, &now) != 0 || !unchanged(now, held->found) || ::lstat(path.c_str(), &named) != 0 ||
        !sameFile(named, held->found) || ::lstat(made.name.c_str(), &madeFile) != 0)
        return dropMade({Placed::Changed, {}});
    // The new file and whatever has the name change places in one step; the
    // file that comes out is checked, and when it is not the one found (a
    // file another program renamed there after the check), the two change
    // places again. Nothing is replaced before it is known.
    if (!exchange(made.name, path))
        return dropMade({Placed::Failed, made.name + " cannot be renamed to " + path + ": " + std::strerror(errno)});
    struct stat out {};
    if (::lstat(made.name.c_str(), &out) == 0 && sameFile(out, held->found) && ::fstat(held->fd, &now) == 0 &&
        sameData(now, held->found)) {
        ::unlink(made.name.c_str());
        return {Placed::Done, {}};
    }
    if (!exchange(made.name, path))
        return {Placed::Changed, "what had the name is left as " + made.name + " (" + std::strerror(errno) + ")"};
    // Back in place; what comes out again is the new file, unless yet another
    // file was renamed over the name in between, which stays where it is now.
    if (::lstat(made.name.c_str(), &out) == 0 && sameFile(out, madeFile)) return dropMade({Placed::Changed, {}});
    return {Placed::Changed, "what had the name is left as " + made.name};
}

#endif

Found::~Found() = default;

}  // namespace mkcatalog
