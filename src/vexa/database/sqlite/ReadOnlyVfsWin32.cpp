#include <windows.h>

#include <memory>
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
    const HANDLE h = CreateFileW(path.c_str(), FILE_READ_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | (itself ? FILE_FLAG_OPEN_REPARSE_POINT : 0),
                                 nullptr);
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
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(h.get()) != FILE_TYPE_DISK) {
        why = "is a named pipe or a device, not a file";
    } else if (!GetFileInformationByHandle(h.get(), &info)) {
        why = "cannot be looked at (system error " + std::to_string(GetLastError()) + ")";
    } else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        why = "is a folder, not a file";
    } else if (role == FileRole::Read) {
        return Look::Plain;
    } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || !reachesItsOwnName(h.get(), name)) {
        why = "is a link to another file";
    } else if (info.nNumberOfLinks != 1) {
        why = "is a second name of another file";
    } else {
        return Look::Plain;
    }
    return Look::Other;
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
