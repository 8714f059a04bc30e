// A file put in place whole: written under a name of its own, made new
// (never a file or link that was there), flushed to the disk and renamed to
// the name it is for, only while that name still leads to what was found
// there: nothing, or the very file found, unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace mkcatalog {

// What putting a file in place came to.
struct Placed {
    enum Outcome {
        Done,  // in place; `text` a remark, empty when there is none
        Changed,  // the name led elsewhere, or the file found changed: nothing replaced; `text`
                  // names where what had the name is left, when it could not be put back
        InUse,  // another program has the file found open: `text` says so, and it is not replaced under it
        Failed  // `text` says why
    };
    Outcome outcome;
    std::string text;
};

// What a name led to when it was looked at, held from then on: nothing, or
// a plain file of that one name, kept open (never a link, folder, named
// pipe or device, nor a second name of another file). On Windows no other
// program may rename or delete the file, nor rename another file over its
// name, while it is held.
class Found {
public:
    explicit Found(const std::string& path);  // UTF-8
    ~Found();
    Found(const Found&) = delete;
    Found& operator=(const Found&) = delete;

    // Nothing had the name.
    bool absent() const { return absent_; }
    // Why what had the name is not held, in a few words ("is a link to
    // another file"); empty when a file is held, or nothing was there.
    const std::string& refused() const { return refused_; }
    // Up to `count` bytes of the file held, from `offset` on; fewer where it
    // ends, none when nothing is held.
    std::string read(uint64_t offset, size_t count) const;

    struct Held;  // the platform's handle, and what the file was as it was found

private:
    friend Placed putInPlace(const std::string& path, Found& found, const void* bytes, size_t size);
    std::unique_ptr<Held> held_;
    bool absent_ = false;
    std::string refused_;
};

// Puts `size` bytes at `path` (UTF-8) as a new file, only while the name
// leads to what `found` found there: when nothing, only while nothing has
// the name; when a file, only that file, unchanged since it was found
// (written, renamed, given or losing a name: changed). The file it replaces
// goes; anything else that has the name by then stays, and nothing it leads
// to is written. When it is not put in place, the file written is removed.
// Whatever had the name is let go of before the new file goes in place.
Placed putInPlace(const std::string& path, Found& found, const void* bytes, size_t size);

}  // namespace mkcatalog
