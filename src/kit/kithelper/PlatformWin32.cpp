#include "kit/kithelper/Platform.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <psapi.h>
#include <share.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "kit/kithelper/utf.h"

namespace kit::kithelper::platform {

namespace {

// A name that is not UTF-8 reads as every other text at the boundary does.
std::wstring widen(std::string_view s) { return utf::toUtf16<wchar_t>(s, utf::Malformed::Replace); }

}  // namespace

void writeRaw(std::FILE* stream, std::string_view bytes) {
    // The C runtime's streams are in text mode and would turn "\n" into
    // "\r\n"; switch to binary for this write only, so lines end exactly as
    // the caller wrote them and other writers keep their mode.
    static std::mutex lock;
    std::lock_guard<std::mutex> g(lock);
    std::fflush(stream);
    int fd = _fileno(stream);
    int old = fd >= 0 ? _setmode(fd, _O_BINARY) : -1;
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::fflush(stream);
    if (old != -1) _setmode(fd, old);
}

std::FILE* openFile(const std::string& utf8Name, const char* mode, std::string& error) {
    if (utf8Name.find('\0') != std::string::npos) {
        error = "invalid file name";
        return nullptr;
    }
    std::wstring name = widen(utf8Name);
    std::wstring wmode = widen(mode);
    // No sharing: the file belongs to this opener until it is closed.
    std::FILE* f = _wfsopen(name.c_str(), wmode.c_str(), _SH_DENYRW);
    if (!f) error = std::strerror(errno);
    return f;
}

int64_t fileLength(std::FILE* file) {
    struct _stati64 st {};
    if (!file || _fstati64(_fileno(file), &st) != 0 || !(st.st_mode & _S_IFREG)) return -1;
    return static_cast<int64_t>(st.st_size);
}

uint64_t heapBytes() {
    // The commit charge: Windows gives the same figure as PrivateUsage, and
    // Wine fills only this one.
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof(pmc);
    if (K32GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof(pmc))) return pmc.PagefileUsage;
    return 0;
}

}  // namespace kit::kithelper::platform
