// A live wal-index (a WAL database's shared-memory file, "-shm") made to
// claim more frames of its WAL file than there are, its checksum right, as
// another program holding it open could leave it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

namespace qltest {

// Sets the frame count of the wal-index at `shm` to `frames` in both copies
// of its header (48 bytes each: the count at byte 16, the checksum at 40 over
// the 40 bytes before it, in the machine's own byte order), and makes the
// file as long as the regions of 32 KB such a count needs (a file with holes).
inline void claimWalFrames(const std::filesystem::path& shm, uint32_t frames) {
    {
        std::fstream f(shm, std::ios::in | std::ios::out | std::ios::binary);
        uint32_t header[12];
        f.read(reinterpret_cast<char*>(header), sizeof header);
        ASSERT_TRUE(f.good()) << shm;
        header[4] = frames;
        uint32_t s1 = 0, s2 = 0;
        for (int i = 0; i < 10; i += 2) {
            s1 += header[i] + s2;
            s2 += header[i + 1] + s1;
        }
        header[10] = s1;
        header[11] = s2;
        f.seekp(0);
        f.write(reinterpret_cast<const char*>(header), sizeof header);
        f.write(reinterpret_cast<const char*>(header), sizeof header);
        ASSERT_TRUE(f.good()) << shm;
    }
    std::filesystem::resize_file(shm, (static_cast<uintmax_t>(frames) / 4096 + 1) * 32768);
}

}  // namespace qltest
