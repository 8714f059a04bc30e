#include "kit/kithelper/FileInputStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "kit/kithelper/Platform.h"
#include "kit/kithelper/utils.h"

namespace kit::kithelper {

namespace {
constexpr size_t kBlock = 65536;
}

FileInputStream::FileInputStream(const std::string& name) : name_(name) {
    std::string error;
    file_.reset(platform::openFile(name, "rb", error));
    if (!file_) throw IOException("cannot open " + name + ": " + error);
    length_ = platform::fileLength(file_.get());
}

int FileInputStream::read() {
    if (closed_) throw IOException("Stream closed");
    if (eof_) return -1;
    if (pos_ >= count_) {
        if (buf_.empty()) buf_.resize(kBlock);
        errno = 0;
        size_t n = std::fread(buf_.data(), 1, buf_.size(), file_.get());
        pos_ = 0;
        count_ = n;
        fetched_ += static_cast<int64_t>(n);
        if (n == 0) {
            // A folder opens for reading on POSIX systems and fails at its
            // first read: it is no empty file.
            if (std::ferror(file_.get()))
                throw IOException("cannot read " + name_ + ": " +
                                  (errno ? std::strerror(errno) : std::string("read error")));
            eof_ = true;
            return -1;
        }
    }
    return buf_[pos_++];
}

void FileInputStream::close() {
    if (closed_) return;
    closed_ = true;
    file_.reset();
    buf_ = {};
}

int FileInputStream::available() { utils::exitNotImplemented(); }

std::optional<int64_t> FileInputStream::remainingBytes() {
    if (closed_ || length_ < 0) return std::nullopt;
    // Counted from the length at the opening: a file cut short since then
    // is found out by the reads.
    return std::max<int64_t>(length_ - fetched_, 0) + static_cast<int64_t>(count_ - pos_);
}

}  // namespace kit::kithelper
