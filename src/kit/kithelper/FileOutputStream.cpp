/*
 * Writes bytes to a file opened through platform::openFile, with stdio buffering turned off. write
 * and writeArray both go through put, which first checks that the file is still open. close gives
 * up the handle before fclose, so a second close, or a put after close, finds file_ empty.
 */
#include "kit/kithelper/FileOutputStream.h"

#include <cerrno>
#include <cstring>

#include "kit/kithelper/Platform.h"
#include "kit/kithelper/utils.h"

namespace kit::kithelper {

FileOutputStream::FileOutputStream(const std::string& name) : name_(name) {
    std::string error;
    file_.reset(platform::openFile(name, "wb", error));
    if (!file_) throw IOException("cannot create " + name + ": " + error);
    // _IONBF with no buffer: nothing is held back in a stdio buffer between puts, so each fwrite
    // goes straight to the file.
    std::setvbuf(file_.get(), nullptr, _IONBF, 0);
}

void FileOutputStream::put(const uint8_t* data, size_t n) {
    if (!file_) throw IOException("Stream closed");
    // With n == 0 fwrite is skipped, so an empty array writes nothing; the closed check above
    // still applies to it.
    if (n && std::fwrite(data, 1, n, file_.get()) != n)
        throw IOException("cannot write " + name_ + ": " + std::strerror(errno));
}

void FileOutputStream::write(int b) {
    auto c = static_cast<uint8_t>(b);
    put(&c, 1);
}

void FileOutputStream::writeArray(std::span<const uint8_t> b) { put(b.data(), b.size()); }

void FileOutputStream::close() {
    if (!file_) return;
    // Released first: even when fclose fails, file_ is empty afterwards, so a later close returns
    // at once.
    std::FILE* f = file_.release();
    if (std::fclose(f) != 0) throw IOException("cannot write " + name_ + ": " + std::strerror(errno));
}

void FileOutputStream::stub() { utils::exitNotImplemented(); }

}  // namespace kit::kithelper
