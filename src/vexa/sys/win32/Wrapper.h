// Thin wrappers over three shell and kernel calls, taking and giving UTF-8.
//
// None of them raises on failure: the expansion and the folder lookup answer
// an empty text, shellExecute hands back the shell's own result (above 32 is
// success).
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace vexa::sys::win32 {

class Wrapper {
public:
    // %NAME% references replaced by the environment's values.
    static std::string expandEnvironmentStrings(std::string_view text);

    // ShellExecuteW with the same six values; an empty text is passed as no
    // text, so an empty operation means the default verb.
    static HINSTANCE shellExecute(HWND window, std::string_view operation, std::string_view file,
                                  std::string_view parameters, std::string_view directory, int showCommand);

    // The path of a CSIDL folder, created when it does not exist yet.
    static std::string getSpecialFolderPath(int folderId);
};

}  // namespace vexa::sys::win32
