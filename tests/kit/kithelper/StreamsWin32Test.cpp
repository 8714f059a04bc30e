/*
 * Checks that an open FileOutputStream or FileInputStream stops a second open of the same file,
 * for reading or writing, until it is closed, after which the byte written can be read back.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "kit/kithelper/FileInputStream.h"
#include "kit/kithelper/FileOutputStream.h"
#include "kit/kithelper/utils.h"

using namespace kit::kithelper;

// An open file stream keeps the file to itself until it is closed.
TEST(FileStreams, DoNotShareTheFile) {
    const std::string name = "stream-exclusive.bin";
    {
        FileOutputStream out(name);
        out.write(1);
        EXPECT_THROW(FileInputStream{name}, IOException);
        out.close();
    }
    {
        FileInputStream in(name);
        EXPECT_THROW(FileInputStream{name}, IOException);
        EXPECT_THROW(FileOutputStream{name}, IOException);
        in.close();
        FileInputStream again(name);
        EXPECT_EQ(again.read(), 1);
    }
    // The name is fixed rather than unique, so the file is removed here.
    std::remove(name.c_str());
}
