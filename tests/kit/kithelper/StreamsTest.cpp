#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <numeric>
#include <optional>
#include <thread>

#include "ChildProcess.h"
#include "kit/kithelper/BufferedInputStream.h"
#include "kit/kithelper/ByteArrayInputStream.h"
#include "kit/kithelper/ByteArrayOutputStream.h"
#include "kit/kithelper/FileInputStream.h"
#include "kit/kithelper/FileOutputStream.h"
#include "kit/kithelper/utils.h"
#include "support/Deadlocks.h"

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

// An array knows what it has left, and a file its length; a plain stream
// and one that ends nowhere in particular do not say.
TEST(InputStream, RemainingBytesAreToldOnlyWhenKnown) {
    ByteArrayInputStream array(bytes(5));
    EXPECT_EQ(array.remainingBytes(), 5);
    EXPECT_EQ(array.skip(2), 2);
    EXPECT_EQ(array.remainingBytes(), 3);
    EXPECT_EQ(array.skip(9), 3);
    EXPECT_EQ(array.remainingBytes(), 0);
    struct Plain : InputStream {
        int read() override { return -1; }
    };
    EXPECT_EQ(Plain().remainingBytes(), std::nullopt);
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

// A source that, once, runs a callback from inside one of its own calls
// before doing its work: the callback uses the buffered stream that wraps it
// (its lock is re-entrant, so the same thread gets through).
class CallingBackStream : public ByteArrayInputStream {
public:
    enum class From { Read, Skip, Available, Close };
    CallingBackStream(std::vector<uint8_t> data, From from, std::function<void()> callback)
        : ByteArrayInputStream(std::move(data)), from_(from), callback_(std::move(callback)) {}
    int read() override {
        if (from_ == From::Read) callOnce();
        return ByteArrayInputStream::read();
    }
    int64_t skip(int64_t n) override {
        if (from_ == From::Skip) callOnce();
        return ByteArrayInputStream::skip(n);
    }
    int available() override {
        if (from_ == From::Available) callOnce();
        return ByteArrayInputStream::available();
    }
    void close() override {
        closed = true;
        if (from_ == From::Close) callOnce();
    }
    bool closed = false;

private:
    void callOnce() {
        if (auto c = std::exchange(callback_, nullptr)) c();
    }
    From from_;
    std::function<void()> callback_;
};

// The wrapped stream's calls run under the buffered stream's lock; a source
// that reads, skips, asks or closes the buffered stream from inside them must
// leave it whole: no byte handed out twice or lost, a close taking effect,
// nothing of either stream used after it went.
TEST(BufferedInputStream, ASourceUsingItsBufferFromInsideItsOwnCallsLosesNothing) {
    using From = CallingBackStream::From;
    enum class Op { Read, Skip, Available, Close };
    const std::pair<From, const char*> froms[] = {
        {From::Read, "read"}, {From::Skip, "skip"}, {From::Available, "available"}, {From::Close, "close"}};
    const std::pair<Op, const char*> ops[] = {
        {Op::Read, "reads"}, {Op::Skip, "skips"}, {Op::Available, "asks available"}, {Op::Close, "closes"}};
    constexpr int total = 40;
    for (const auto& [from, fromName] : froms) {
        for (const auto& [op, opName] : ops) {
            SCOPED_TRACE(std::string("inside the source's ") + fromName + ", a callback that " + opName);
            std::vector<int> got;  // every byte handed out, in the order the calls returned
            int64_t skipped = 0;
            bool closedInside = false;
            BufferedInputStream* self = nullptr;
            auto use = [&](Op o) {
                switch (o) {
                case Op::Read: got.push_back(self->read()); break;
                case Op::Skip: skipped += self->skip(3); break;
                case Op::Available: EXPECT_GE(self->available(), 0); break;
                case Op::Close:
                    self->close();
                    closedInside = true;
                    break;
                }
            };
            // The buffered stream holds the only reference to its source.
            auto source = make<CallingBackStream>(bytes(total), from, [&, o = op] {
                try {
                    use(o);
                } catch (const IOException&) {
                    closedInside = true;  // the outer call closed it first
                }
            });
            BufferedInputStream in(std::move(source), 8);
            self = &in;
            try {
                switch (from) {
                case From::Read: got.push_back(in.read()); break;
                case From::Skip:
                    got.push_back(in.read());  // one buffer in, then past it
                    skipped += in.skip(10);
                    break;
                case From::Available: EXPECT_GE(in.available(), 0); break;
                case From::Close: in.close(); break;
                }
                while (!closedInside && from != From::Close) {
                    const int b = in.read();
                    if (b < 0) break;
                    got.push_back(b);
                }
            } catch (const IOException& e) {
                EXPECT_EQ(e.msg, "Stream closed");
                EXPECT_TRUE(closedInside || from == From::Close);
            }
            if (closedInside || from == From::Close) {
                EXPECT_THROW(in.read(), IOException);
                continue;
            }
            for (size_t i = 1; i < got.size(); ++i)
                ASSERT_LT(got[i - 1], got[i]) << "a byte came twice or out of order";
            EXPECT_EQ(static_cast<int64_t>(got.size()) + skipped, total) << "bytes lost";
        }
    }
}

// Another thread that reads the buffered stream while the source's read
// runs under its lock waits for that read alone, then gets the next byte.
TEST(BufferedInputStream, AnotherThreadsReadWaitsOnlyForTheSourcesRead) {
    std::thread other;
    int otherGot = -2;
    BufferedInputStream* self = nullptr;
    auto source = make<CallingBackStream>(bytes(20), CallingBackStream::From::Read,
                                          [&] { other = std::thread([&] { otherGot = self->read(); }); });
    BufferedInputStream in(std::move(source), 8);
    self = &in;
    qltest::finishes("a read while another thread's read runs the source", [&] {
        EXPECT_EQ(in.read(), 1);
        other.join();
    });
    EXPECT_EQ(otherGot, 2);
    EXPECT_EQ(in.read(), 3);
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
    EXPECT_EQ(in.remainingBytes(), static_cast<int64_t>(data.size()));
    // The first read takes a whole block from the file: what is left still
    // counts the bytes of it not yet read.
    EXPECT_EQ(in.read(), data[0]);
    EXPECT_EQ(in.remainingBytes(), static_cast<int64_t>(data.size()) - 1);
    const std::vector<uint8_t> rest = readAll(in);
    EXPECT_EQ(rest, std::vector<uint8_t>(data.begin() + 1, data.end()));
    EXPECT_EQ(in.remainingBytes(), 0);
    EXPECT_EQ(in.read(), -1);  // and stays at the end
    EXPECT_EQ(in.read(), -1);
    in.close();
    EXPECT_EQ(in.remainingBytes(), std::nullopt);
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
