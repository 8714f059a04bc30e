/*
 * Answers machine paths as UTF-8 text, with an empty text for every failure. The browser lookup
 * tries two fixed program paths first, then the program named in the registry's HTTP open command,
 * and accepts that one only when it is an existing file. The shell-folder lookup reads one value
 * from the machine-wide table. Each registry key is closed as soon as its value is read.
 */
#include "vexa/sys/win32/SpecPath.h"

#include <windows.h>
#include <shlobj.h>

#include "vexa/sys/win32/Registry.h"
#include "vexa/sys/win32/Wrapper.h"
#include "vexa/text/convert/Utf.h"

namespace vexa::sys::win32 {

using vexa::text::convert::Utf;

namespace {
// Only an existing file counts; a directory does not, and an empty path is never looked up.
bool fileExists(const std::string& path) {
    if (path.empty()) return false;
    DWORD a = GetFileAttributesW(Utf::toUtf16z(path).wide());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}
}  // namespace

std::string SpecPath::getAppDataFolder() { return Wrapper::getSpecialFolderPath(CSIDL_APPDATA); }

std::string SpecPath::commandProgram(const std::string& command) {
    // For "C:\b.exe" %1 the result is C:\b.exe; with no closing quote, everything after the
    // opening one.
    if (command.empty() || command[0] != '"') return command;
    size_t end = command.find('"', 1);
    return command.substr(1, end == std::string::npos ? std::string::npos : end - 1);
}

std::string SpecPath::findBrowserExecutable() {
    for (const char* fixed :
         {"C:\\Program Files\\Internet Explorer\\IEXPLORE.EXE", "D:\\Program Files\\Internet Explorer\\IEXPLORE.EXE"})
        if (fileExists(fixed)) return fixed;
    kit::Ref<RegistryKey> key = Registry::classesRoot()->openSubKey("HTTP\\shell\\open\\command", false);
    if (!key) return {};
    std::string path = commandProgram(key->getStringValue(""));
    key->close();
    return fileExists(path) ? path : std::string();
}

std::string SpecPath::getShellFolder(const std::string& valueName) {
    kit::Ref<RegistryKey> key = Registry::localMachine()->openSubKey(
        "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", false);
    if (!key) return {};
    std::string value = key->getStringValue(valueName);
    key->close();
    return value;
}

}  // namespace vexa::sys::win32
