#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <numeric>

#include "ChildProcess.h"
#include "kit/kithelper/BufferedInputStream.h"
#include "kit/kithelper/ByteArrayInputStream.h"
#include "kit/kithelper/ByteArrayOutputStream.h"
#include "kit/kithelper/FileInputStream.h"
#include "kit/kithelper/FileOutputStream.h"
#include "kit/kithelper/utils.h"

using namespace kit::kithelper;
using ql_test::ChildProcess;
namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> bytes(int n) {
    std::vector<uint8_t> v(static_cast<size_t>(n));
    std::iota(v.begin(), v.end(), uint8_t(1));
    return v;
}

// Counts the reads it serves, to show which requests reach it.
class CountingStream : public ByteArrayInputStream {
public:
    using ByteArrayInputStream::ByteArrayInputStream;
    int read() override {
        ++reads;
        return ByteArrayInputStream::read();
    }
    int reads = 0;
};

// A scratch file name unique to this process, removed afterwards.
class TempFile {
public:
    explicit TempFile(const std::string& stem) : name_(stem + "-" + std::to_string(counter_++) + ".bin") {}
    ~TempFile() {
        std::error_code ec;
        fs::remove(fs::path(std::u8string(name_.begin(), name_.end())), ec);
    }
    const std::string& name() const { return name_; }

private:
    static inline int counter_ = 0;
    std::string name_;
};

std::vector<uint8_t> readAll(InputStream& in) {
    std::vector<uint8_t> out;
    for (int c; (c = in.read()) != -1;) out.push_back(static_cast<uint8_t>(c));
    return out;
}

}  // namespace

TEST(InputStream, ReadArrayStopsAtTheEnd) {
    ByteArrayInputStream in(bytes(4));
    std::vector<uint8_t> b(10, 0);
    EXPECT_EQ(in.readArray(b), 4);
    EXPECT_EQ(b[3], 4);
    EXPECT_EQ(in.readArray(b), -1);
    std::vector<uint8_t> none;
    EXPECT_EQ(in.readArray(none), 0);
}

TEST(InputStream, RangesAreCheckedAgainstTheArray) {
    CountingStream in(bytes(8));
    std::vector<uint8_t> b(6, 0);
    EXPECT_EQ(in.InputStream::readRange(b, 2, 3), 3);
    EXPECT_EQ(b, (std::vector<uint8_t>{0, 0, 1, 2, 3, 0}));
    EXPECT_EQ(in.readRange(b, 0, 0), 0);
    for (auto [off, len] : {std::pair{-1, 1}, {0, 7}, {6, 1}, {2, -1}}) {
        EXPECT_THROW(in.readRange(b, off, len), IndexOutOfBoundsException) << off << " " << len;
        EXPECT_THROW(in.InputStream::readRange(b, off, len), IndexOutOfBoundsException);
    }
}

TEST(ByteArrayInputStream, ReadSkipAvailableReset) {
    ByteArrayInputStream in(bytes(2));
    EXPECT_EQ(in.available(), 2);
    EXPECT_EQ(in.skip(3), 2);  // only as far as the end
    EXPECT_EQ(in.read(), -1);
    EXPECT_EQ(in.available(), 0);
    in.reset();
    EXPECT_EQ(in.read(), 1);
    EXPECT_EQ(in.skip(-5), 0);
    EXPECT_EQ(in.read(), 2);
    EXPECT_FALSE(in.markSupported());
    in.close();  // nothing to do
}

TEST(BufferedInputStream, EmptySourceDetachesThenReportsClosed) {
    BufferedInputStream in(make<ByteArrayInputStream>(std::vector<uint8_t>{}));
    EXPECT_EQ(in.read(), -1);
    EXPECT_EQ(in.available(), 0);
    try {
        in.read();
        FAIL();
    } catch (const IOException& e) {
        EXPECT_EQ(e.msg, "Stream closed");
    }
}

TEST(BufferedInputStream, RejectsANonPositiveSize) {
    for (int size : {0, -1}) {
        try {
            BufferedInputStream in(make<ByteArrayInputStream>(bytes(1)), size);
            FAIL();
        } catch (const IllegalArgumentException& e) {
            EXPECT_EQ(e.msg, "Buffer size <= 0");
        }
    }
}

TEST(BufferedInputStream, ReadsInBuffersAndSkipsBufferedBytesFirst) {
    auto under = make<CountingStream>(bytes(20));
    BufferedInputStream in(under, 8);
    EXPECT_EQ(in.read(), 1);
    EXPECT_EQ(under->reads, 8);  // one buffer's worth
    EXPECT_EQ(in.available(), 7 + 12);
    // Skipping 10 passes the 7 buffered bytes, then 3 of the source's.
    EXPECT_EQ(in.skip(10), 10);
    EXPECT_EQ(in.read(), 12);
    std::vector<uint8_t> rest(20, 0);
    EXPECT_EQ(in.readArray(rest), 8);
    EXPECT_EQ(rest[7], 20);
    // That array read met the end, which let the source go.
    EXPECT_THROW(in.read(), IOException);
}

// A source that claims as much as an int holds: the buffered bytes added to
// it must not wrap the count around to a negative one.
TEST(BufferedInputStream, AvailableStopsAtTheLargestCount) {
    struct Endless : ByteArrayInputStream {
        using ByteArrayInputStream::ByteArrayInputStream;
        int available() override { return claimed; }
        int claimed = INT32_MAX;
    };
    auto under = make<Endless>(bytes(20));
    BufferedInputStream in(under, 8);
    EXPECT_EQ(in.read(), 1);  // 7 bytes wait in the buffer
    EXPECT_EQ(in.available(), INT32_MAX);
    under->claimed = INT32_MAX - 7;
    EXPECT_EQ(in.available(), INT32_MAX);
    under->claimed = INT32_MAX - 8;
    EXPECT_EQ(in.available(), INT32_MAX - 1);
}

TEST(BufferedInputStream, CloseClosesTheSourceAndLaterReadsFail) {
    struct Closable : ByteArrayInputStream {
        using ByteArrayInputStream::ByteArrayInputStream;
        void close() override { closed = true; }
        bool closed = false;
    };
    auto under = make<Closable>(bytes(3));
    BufferedInputStream in(under);
    EXPECT_EQ(in.read(), 1);
    in.close();
    EXPECT_TRUE(under->closed);
    EXPECT_THROW(in.read(), IOException);
    in.close();  // again: nothing attached
}

TEST(ByteArrayOutputStream, CollectsEveryWriteInOrder) {
    ByteArrayOutputStream out;
    for (int i = 0; i < 3000; ++i) out.write(i + 256);  // only the low 8 bits count
    std::vector<uint8_t> got = out.toByteArray();
    ASSERT_EQ(got.size(), 3000u);
    for (int i = 0; i < 3000; ++i) ASSERT_EQ(got[static_cast<size_t>(i)], static_cast<uint8_t>(i));

    ByteArrayOutputStream small(1);
    std::vector<uint8_t> src = bytes(6);
    small.writeArray(src);
    small.writeRange(src, 4, 2);
    small.flush();
    small.write(9);
    EXPECT_EQ(small.toByteArray(), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 5, 6, 9}));
    EXPECT_THROW(small.writeRange(src, 5, 2), IndexOutOfBoundsException);
    EXPECT_THROW(ByteArrayOutputStream(-1), IllegalArgumentException);
}

TEST(FileStreams, RoundTripUnderANonAsciiName) {
    TempFile f("stream-t\xC3\xABst-\xE6\x97\xA5");
    std::vector<uint8_t> data = bytes(200);
    data.resize(70000, 0xAB);  // more than one read block
    {
        FileOutputStream out(f.name());
        out.writeArray(data);
        out.write(0x1FF);
        out.close();
        out.close();
    }
    data.push_back(0xFF);
    // The name on disk is the UTF-8 name, not a code-page mangling of it.
    EXPECT_TRUE(fs::exists(fs::path(u8"stream-t\u00EBst-\u65E5-0.bin")));
    FileInputStream in(f.name());
    EXPECT_EQ(readAll(in), data);
    EXPECT_EQ(in.read(), -1);  // and stays at the end
    EXPECT_EQ(in.read(), -1);
    in.close();
    EXPECT_THROW(in.read(), IOException);
}

TEST(FileStreams, OpenFailuresRaiseIOException) {
    EXPECT_THROW(FileInputStream("no-such-file-here.bin"), IOException);
    EXPECT_THROW(FileOutputStream("no-such-dir/x.bin"), IOException);
    EXPECT_THROW(FileInputStream(std::string("a\0b", 3)), IOException);
}

TEST(FileStreams, WritingAfterCloseRaises) {
    TempFile f("stream-closed");
    FileOutputStream out(f.name());
    out.close();
    EXPECT_THROW(out.write(1), IOException);
}

TEST(Stops, MembersThatAreNotImplementedEndTheProcess) {
    for (const char* s : {"input-close", "input-skip", "bytes-close", "bytes-size", "buffered-mark"}) {
        ql_test::ChildResult r = ChildProcess::run(s);
        EXPECT_EQ(r.exitCode, 1) << s;
        EXPECT_NE(r.err.find("implementation missing in file"), std::string::npos) << s;
    }
}

int main(int argc, char** argv) {
    return ChildProcess::main(argc, argv,
                              {{"input-close",
                                []() -> int {
                                    struct Plain : InputStream {
                                        int read() override { return -1; }
                                    } p;
                                    p.close();
                                    return 0;
                                }},
                               {"input-skip",
                                []() -> int {
                                    // The files' skip is this one.
                                    struct Plain : InputStream {
                                        int read() override { return 0; }
                                    } p;
                                    p.skip(1);
                                    return 0;
                                }},
                               {"bytes-close",
                                []() -> int {
                                    ByteArrayOutputStream().close();
                                    return 0;
                                }},
                               {"bytes-size", []() -> int { return ByteArrayOutputStream().size(); }},
                               {"buffered-mark", []() -> int {
                                    BufferedInputStream(make<ByteArrayInputStream>(bytes(1))).mark(1);
                                    return 0;
                                }}});
}
