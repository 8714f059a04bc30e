#include <gtest/gtest.h>

#include "kit/kithelper/FileOutputStream.h"
#include "kit/kithelper/utils.h"

using namespace kit::kithelper;

// A device that refuses every write shows that write errors are reported.
TEST(FileOutputStream, WriteErrorsRaiseIOException) {
    FileOutputStream out("/dev/full");
    EXPECT_THROW(out.write(1), IOException);
    std::vector<uint8_t> b(100, 7);
    EXPECT_THROW(out.writeArray(b), IOException);
}
