#include <sqlite3.h>
#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "kit/kithelper/utf.h"
#include "vexa/database/sqlite/ReadOnlyVfs.h"

namespace vexa::database::sqlite::readonlyvfs::platform {

namespace {

struct HandleCloser {
    void operator()(HANDLE h) const noexcept { CloseHandle(h); }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

std::wstring wide(const std::string& utf8) {
    return kit::kithelper::utf::toUtf16<wchar_t>(utf8, kit::kithelper::utf::Malformed::Replace);
}

// Opened to be looked at, a folder too; null when it cannot be, GetLastError
// saying why. Others may read and write the file meanwhile, but not delete
// it: a handle that let them would keep the file's name after its delete
// until the handle closes, so a writer's journal deleted during a look would
// outlast the writer's lock, and every reader (the writer too) would take it
// for one left by a writer that stopped. A delete that meets the look fails
// and is tried again, as SQLite does when it meets its own handles. Only a
// handle with access to the data takes part in that sharing (one with no
// access lets a delete through, and holds its name), so the look asks to
// read, and reads nothing.
UniqueHandle openToLook(const std::wstring& path, bool itself) {
    const HANDLE h =
        CreateFileW(path.c_str(), FILE_READ_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | (itself ? FILE_FLAG_OPEN_REPARSE_POINT : 0), nullptr);
    return UniqueHandle(h == INVALID_HANDLE_VALUE ? nullptr : h);
}

// openToLook, tried again while another opener keeps the file from it for a
// moment: a writer deleting its journal holds it open to delete it (and the
// look does not let a delete through), and a file whose delete waits for
// another handle cannot be opened until it is gone. Tried for about a second
// in all, as SQLite tries a file it meets so; what still refuses the look
// after that is told with its error.
UniqueHandle openToLookSoon(const std::wstring& path, bool itself) {
    DWORD pause = 1;
    for (DWORD waited = 0;; waited += pause, pause *= 2) {
        if (UniqueHandle h = openToLook(path, itself)) return h;
        const DWORD error = GetLastError();
        if ((error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) || waited >= 1000) {
            SetLastError(error);
            return nullptr;
        }
        Sleep(pause);
    }
}

// The name the system keeps for the file the handle reaches, links resolved.
std::wstring finalName(HANDLE h) {
    std::wstring name(MAX_PATH, L'\0');
    for (int tries = 0; tries < 2; ++tries) {
        const DWORD n = GetFinalPathNameByHandleW(h, name.data(), static_cast<DWORD>(name.size()),
                                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0) return {};
        if (n < name.size()) {
            name.resize(n);
            return name;
        }
        name.resize(n + 1);
    }
    return {};
}

// Whether the handle reaches the file of that name in that folder, not one
// a link there leads to: Windows may show a link as one, but Wine resolves
// the host's links before any program sees them, and shows them as the
// files they lead to. Both keep the reached file's own name.
bool reachesItsOwnName(HANDLE h, const std::wstring& path) {
    const size_t cut = path.find_last_of(L"\\/");
    if (cut == std::wstring::npos) return false;
    const UniqueHandle folder = openToLook(path.substr(0, cut == 0 ? 1 : cut), false);
    if (!folder) return false;
    const std::wstring expected = finalName(folder.get()) + L"\\" + path.substr(cut + 1);
    const std::wstring reached = finalName(h);
    return !reached.empty() && CompareStringOrdinal(reached.c_str(), static_cast<int>(reached.size()), expected.c_str(),
                                                    static_cast<int>(expected.size()), TRUE) == CSTR_EQUAL;
}

// What the file the handle reaches is to the layer (see look).
Look lookAt(HANDLE h, const std::wstring& name, FileRole role, std::string& why) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(h) != FILE_TYPE_DISK) {
        why = "is a named pipe or a device, not a file";
    } else if (!GetFileInformationByHandle(h, &info)) {
        why = "cannot be looked at (system error " + std::to_string(GetLastError()) + ")";
    } else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        why = "is a folder, not a file";
    } else if (role == FileRole::Read) {
        return Look::Plain;
    } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || !reachesItsOwnName(h, name)) {
        why = "is a link to another file";
    } else if (info.nNumberOfLinks != 1) {
        why = "is a second name of another file";
    } else {
        return Look::Plain;
    }
    return Look::Other;
}

// Whether the name still leads to the very file the handle reaches, as that
// file's one name. The handle's own link count says nothing of the name:
// another program may give a file a second name here and take that name
// away again as soon as it is opened (under Wine a program on the host may,
// whatever the handle shares), which leaves the file its own name only.
bool stillItsOnlyName(HANDLE h, const std::wstring& path) {
    BY_HANDLE_FILE_INFORMATION held{}, named{};
    const UniqueHandle again = openToLookSoon(path, true);
    return again && GetFileInformationByHandle(h, &held) && GetFileInformationByHandle(again.get(), &named) &&
           !(named.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) &&
           named.nNumberOfLinks == 1 && named.dwVolumeSerialNumber == held.dwVolumeSerialNumber &&
           named.nFileIndexHigh == held.nFileIndexHigh && named.nFileIndexLow == held.nFileIndexLow;
}

using CreateFileFunction = HANDLE(WINAPI*)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);

// The system layer's own CreateFileW, set once before checkedCreateFile is installed.
CreateFileFunction& systemCreateFile() {
    static CreateFileFunction f = nullptr;
    return f;
}

// The system layer's CreateFileW for the files beside a database this layer
// opened (see checkOpens); any other name goes through as asked. What it
// opened is looked at on the very handle before the system layer gets it
// (the shared-memory file is cut and written as soon as it is opened), and
// then the name: it must still lead to that file.
HANDLE WINAPI checkedCreateFile(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                DWORD disposition, DWORD flags, HANDLE from) {
    const CreateFileFunction create = systemCreateFile();
    if (!path) return create(path, access, share, security, disposition, flags, from);
    const std::wstring name(path);
    if (!guarded(kit::kithelper::utf::toUtf8<wchar_t>(name, kit::kithelper::utf::Malformed::Replace)))
        return create(path, access, share, security, disposition, flags, from);
    // A link is opened itself, never what it leads to. Under Wine, which
    // follows the host's links whatever the flags, the file made is made new
    // (CREATE_NEW makes nothing through a link, even one that leads nowhere),
    // and one that exists is only opened, never made through its name.
    flags |= FILE_FLAG_OPEN_REPARSE_POINT;
    HANDLE h = INVALID_HANDLE_VALUE;
    if (disposition == OPEN_ALWAYS) {
        h = create(path, access, share, security, CREATE_NEW, flags, from);
        const DWORD error = h == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
            h = create(path, access, share, security, OPEN_EXISTING, flags, from);
    } else if (disposition == OPEN_EXISTING || disposition == CREATE_NEW) {
        h = create(path, access, share, security, disposition, flags, from);
    } else {
        // SQLite asks no other; one that would cut a file that exists is not given.
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    if (h == INVALID_HANDLE_VALUE) return h;
    std::string why;
    if (lookAt(h, name, FileRole::Written, why) == Look::Plain && stillItsOnlyName(h, name)) return h;
    CloseHandle(h);
    // Not one SQLite tries again.
    SetLastError(ERROR_CANT_ACCESS_FILE);
    return INVALID_HANDLE_VALUE;
}

}  // namespace

Look look(const std::string& path, FileRole role, std::string& why) {
    const std::wstring name = wide(path);
    // The database is only read, through a link too; a file beside it is
    // looked at itself.
    const UniqueHandle h = openToLookSoon(name, role == FileRole::Written);
    if (!h) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return Look::Absent;
        why = "cannot be looked at (system error " + std::to_string(error) + ")";
        return Look::Other;
    }
    return lookAt(h.get(), name, role, why);
}

std::optional<int64_t> sizeOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    return static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

bool checkOpens(sqlite3_vfs* system) {
    if (!system || system->iVersion < 3 || !system->xGetSystemCall || !system->xSetSystemCall) return false;
    const auto below = reinterpret_cast<CreateFileFunction>(system->xGetSystemCall(system, "CreateFileW"));
    if (!below) return false;
    systemCreateFile() = below;
    return system->xSetSystemCall(system, "CreateFileW", reinterpret_cast<sqlite3_syscall_ptr>(checkedCreateFile)) ==
           SQLITE_OK;
}

Made makeEmpty(const std::string& path, const std::string&) {
    // CREATE_NEW looks at the name itself: a link there, even one that leads
    // nowhere (which Wine shows as nothing), makes it fail.
    const HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? Made::Taken : Made::Failed;
    }
    CloseHandle(h);
    return Made::Made;
}

}  // namespace vexa::database::sqlite::readonlyvfs::platform
