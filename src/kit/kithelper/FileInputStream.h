// Reads a file by its UTF-8 name, 64 KB at a time.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/kithelper/InputStream.h"

namespace kit::kithelper {

namespace detail {
struct FileCloser {
    void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;
}  // namespace detail

class FileInputStream : public InputStream {
public:
    // Opens an existing file for reading, not shared with other openers.
    // Failure: IOException naming the file.
    explicit FileInputStream(const std::string& name);

    // A read error (a folder's first read, on systems that open one)
    // raises IOException naming the file, as does reading after close
    // ("Stream closed").
    int read() override;
    void close() override;

    // Not implemented for files.
    int available() override;
    // What is left of a regular file's length as it was when opened; none
    // for a pipe or a device, or once closed.
    std::optional<int64_t> remainingBytes() override;

private:
    std::string name_;
    detail::FilePtr file_;
    std::vector<uint8_t> buf_;
    size_t pos_ = 0;
    size_t count_ = 0;
    int64_t length_ = -1;  // -1: not a regular file
    int64_t fetched_ = 0;  // bytes taken from the file into buf_ so far
    bool eof_ = false;
    bool closed_ = false;
};

}  // namespace kit::kithelper
