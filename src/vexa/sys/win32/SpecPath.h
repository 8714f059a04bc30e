// Where things are on this machine: the user's application-data folder, the
// Internet Explorer program file and the machine-wide shell folders.
#pragma once

#include <string>

namespace vexa::sys::win32 {

class SpecPath {
public:
    // The user's application-data folder (created when missing), or "".
    static std::string getAppDataFolder();
    // The full path of the Internet Explorer program, or "".
    static std::string findBrowserExecutable();
    // A value of the machine-wide shell-folder table, or "".
    static std::string getShellFolder(const std::string& valueName);

    // The program path in a shell "open" command: the text between the
    // leading quotes, or (unquoted) the whole command.
    static std::string commandProgram(const std::string& command);
};

}  // namespace vexa::sys::win32
