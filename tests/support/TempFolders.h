// Temporary folders a test program made, removed when it ends.
#pragma once

#include <filesystem>
#include <system_error>
#include <vector>

namespace qltest {

// Registers `dir` for removal when the test program ends, so that runs do not
// pile folders up in the temporary folder (a catalog there can be tens of
// MB). A folder still in use at that point stays; the next run that makes a
// folder of the same name clears it first.
inline void removeAtExit(const std::filesystem::path& dir) {
    static struct Folders {
        std::vector<std::filesystem::path> list;
        ~Folders() {
            for (const auto& d : list) {
                std::error_code ignored;
                std::filesystem::remove_all(d, ignored);
            }
        }
    } folders;
    folders.list.push_back(dir);
}

}  // namespace qltest
