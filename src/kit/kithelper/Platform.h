// The few places where the runtime must speak to the operating system
// differently on Windows and elsewhere. Each function has one implementation
// per platform (PlatformPosix.cpp, PlatformWin32.cpp); the build picks one.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace kit::kithelper::platform {

// Writes the bytes to the stream exactly as given (no newline translation)
// and flushes.
void writeRaw(std::FILE* stream, std::string_view bytes);

// Opens a file by its UTF-8 name with an fopen mode ("rb", "wb"), without
// sharing it with other openers where the platform allows. Returns null and
// sets `error` to a description when the file cannot be opened.
std::FILE* openFile(const std::string& utf8Name, const char* mode, std::string& error);

// The length in bytes of the regular file `file` is open on; -1 for
// anything else (a pipe, a device) or when it cannot be told.
int64_t fileLength(std::FILE* file);

// Bytes the process's heap holds from the platform.
uint64_t heapBytes();

}  // namespace kit::kithelper::platform
