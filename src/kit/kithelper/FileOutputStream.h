// Writes a file by its UTF-8 name. Unbuffered: every write reaches the file
// at once, so callers that write much give whole arrays.
#pragma once

#include <string>

#include "kit/kithelper/FileInputStream.h"
#include "kit/kithelper/OutputStream.h"

namespace kit::kithelper {

class FileOutputStream : public OutputStream {
public:
    // Creates the file, or truncates an existing one, not shared with other
    // openers. Failure: IOException naming the file.
    explicit FileOutputStream(const std::string& name);

    // Write failures raise IOException, as does writing after close.
    void write(int b) override;
    void writeArray(std::span<const uint8_t> b) override;
    // Closes the file; a failure to finish writing raises IOException.
    // Closing again does nothing.
    void close() override;

    virtual void stub();

private:
    void put(const uint8_t* data, size_t n);

    std::string name_;
    detail::FilePtr file_;
};

}  // namespace kit::kithelper
