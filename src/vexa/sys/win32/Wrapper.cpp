#include "vexa/sys/win32/Wrapper.h"

#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <vector>

#include "vexa/text/convert/Utf.h"

namespace vexa::sys::win32 {

using vexa::text::convert::Utf;

std::string Wrapper::expandEnvironmentStrings(std::string_view text) {
    const auto source = Utf::toUtf16z(text);
    // The environment may change between the two calls; ask again until the
    // buffer was big enough.
    std::vector<wchar_t> buffer;
    DWORD needed = ExpandEnvironmentStringsW(source.wide(), nullptr, 0);
    while (needed != 0 && needed > buffer.size()) {
        buffer.assign(needed, L'\0');
        needed = ExpandEnvironmentStringsW(source.wide(), buffer.data(), static_cast<DWORD>(buffer.size()));
    }
    if (needed == 0) return {};
    // Past the system's limit the call writes a cut text and still answers
    // the full size: a count that is not the text's own is a failure.
    const auto written = static_cast<size_t>(std::find(buffer.begin(), buffer.end(), L'\0') - buffer.begin());
    if (written + 1 != needed) return {};
    return Utf::fromUtf16z(buffer.data());
}

HINSTANCE Wrapper::shellExecute(HWND window, std::string_view operation, std::string_view file,
                                std::string_view parameters, std::string_view directory, int showCommand) {
    const auto op = Utf::toUtf16z(operation);
    const auto f = Utf::toUtf16z(file);
    const auto params = Utf::toUtf16z(parameters);
    const auto dir = Utf::toUtf16z(directory);
    return ShellExecuteW(window, op.wide(), f.wide(), params.wide(), dir.wide(), showCommand);
}

std::string Wrapper::getSpecialFolderPath(int folderId) {
    wchar_t buffer[MAX_PATH] = {};
    if (!SHGetSpecialFolderPathW(nullptr, buffer, folderId, TRUE)) return {};
    return Utf::fromUtf16z(buffer);
}

}  // namespace vexa::sys::win32
