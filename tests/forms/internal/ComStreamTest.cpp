// COM objects of the library and the two IStream adapters.
#include <windows.h>
#include <objidl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "forms/base/FormsException.h"
#include "forms/internal/com/StreamAdapters.h"
#include "forms/internal/wincom/ComObject.h"
#include "kit/kithelper/Exception.h"
#include "vexa/io/Stream.h"
#include "support/ExceptionMessages.h"
#include "support/OddIid.h"

using namespace forms::internal;

namespace {

// A bare COM object that answers only for IUnknown, used to check the reference counts and the
// refused queries.
struct Plain : wincom::ComObject<IUnknown> {};

// Sets the flag it is given when it is destroyed, so a test can see exactly when the last
// reference went; the flag must outlive the object.
struct Watched : com::FormsComObject<IUnknown> {
    explicit Watched(bool* gone) : gone(gone) {}
    ~Watched() override { *gone = true; }
    bool* gone;
};

// A stream that can be read and not written.
struct ReadOnly : vexa::io::TArrayStream {
    // Clearing writeable after construction makes the adapter answer Write and Commit with
    // E_NOTIMPL instead of S_OK.
    explicit ReadOnly(std::vector<uint8_t> b) : TArrayStream(std::move(b)) { writeable = false; }
};

// A stream whose reads fail.
struct Failing : vexa::io::TArrayStream {
    // Every read throws; the adapter is expected to turn that into S_FALSE with a count of zero
    // rather than let the exception escape.
    size_t readBlock(void*, size_t) override { throw kit::kithelper::Exception("broken"); }
};

// A stream that reports its end with a special count instead of 0.
struct EndMarker : vexa::io::TArrayStream {
    // Returns SIZE_MAX on every read, a count no buffer can hold.
    size_t readBlock(void*, size_t) override { return static_cast<size_t>(-1); }
};

// Seek takes its signed move as a LARGE_INTEGER; this builds one from a plain 64-bit number.
LARGE_INTEGER move(int64_t n) {
    LARGE_INTEGER m;
    m.QuadPart = n;
    return m;
}

// Each byte equals its own offset, so a byte read back tells where the read began.
std::vector<uint8_t> tenBytes() { return {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}; }

}  // namespace

// The library reference from kit::make is counted apart from the COM count, so the first AddRef
// gives 1, and the Release that brings the count to 0 does not end the object while plain still
// holds it.
TEST(ComObjects, CountsAndInterfaces) {
    const auto plain = kit::make<Plain>();
    EXPECT_EQ(plain->AddRef(), 1u);
    EXPECT_EQ(plain->AddRef(), 2u);
    EXPECT_EQ(plain->Release(), 1u);
    EXPECT_EQ(plain->Release(), 0u);

    // out starts non-null so the test can see that a refused query sets it to null.
    IStream* out = reinterpret_cast<IStream*>(1);
    EXPECT_EQ(plain->QueryInterface(IID_IStream, reinterpret_cast<void**>(&out)), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    IUnknown* unknown = nullptr;
    ASSERT_EQ(plain->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    EXPECT_EQ(unknown, plain->comPtr());
    // The query's AddRef was the only COM reference, so releasing it returns the count to 0.
    EXPECT_EQ(unknown->Release(), 0u);
    // The same two queries made through kit_test::queryAtOddAddress must give the same answers and
    // counts.
    EXPECT_EQ(kit_test::queryAtOddAddress(plain->comPtr(), IID_IStream, reinterpret_cast<void**>(&out)), E_NOINTERFACE);
    ASSERT_EQ(kit_test::queryAtOddAddress(plain->comPtr(), IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    EXPECT_EQ(unknown->Release(), 0u);
}

TEST(ComObjects, TheSystemsReferenceKeepsAnObjectAlive) {
    bool gone = false;
    IUnknown* held;
    {
        const auto object = kit::make<Watched>(&gone);
        held = object->comPtr();
        // Only these two AddRefs hold the object once the library reference leaves the block, so
        // the count runs 1, 2 and then back down to 0.
        EXPECT_EQ(held->AddRef(), 1u);
        EXPECT_EQ(held->AddRef(), 2u);
    }
    EXPECT_FALSE(gone);  // no library reference is left; the system's keep it
    EXPECT_EQ(held->Release(), 1u);
    EXPECT_FALSE(gone);
    // The last COM release, with no library reference left, runs the destructor and sets gone.
    EXPECT_EQ(held->Release(), 0u);
    EXPECT_TRUE(gone);
}

TEST(MemoryStreamAdapter, ReadsAndSeeksWithinTheBuffer) {
    const auto s = kit::make<com::MemoryIStream>(tenBytes());
    ULARGE_INTEGER at{};
    // Eight of ten bytes, so the four-byte read that follows finds only bytes 8 and 9 and still
    // returns S_OK.
    ASSERT_EQ(s->Seek(move(8), STREAM_SEEK_SET, &at), S_OK);
    uint8_t buffer[4] = {};
    ULONG n = 99;
    EXPECT_EQ(s->Read(buffer, 4, &n), S_OK);
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(buffer[0], 8);
    EXPECT_EQ(buffer[1], 9);
    EXPECT_EQ(s->Read(buffer, 4, &n), S_OK);
    EXPECT_EQ(n, 0u);

    struct Case {
        int64_t move;
        DWORD origin;
        HRESULT result;
        uint64_t position;
    };
    // Traced from position 10: END+0 gives 10 and END-3 gives 7; END+1 would pass the end and
    // CUR-8 would reach -1, so both are refused and 7 stays; CUR-7 gives 0; INT64_MAX from END and
    // INT64_MIN from SET are refused; origin 3 is none of SET, CUR or END, so the result is
    // STG_E_INVALIDFUNCTION.
    for (const Case& c :
         {Case{0, STREAM_SEEK_END, S_OK, 10}, Case{-3, STREAM_SEEK_END, S_OK, 7},
          Case{1, STREAM_SEEK_END, STG_E_ACCESSDENIED, 7}, Case{-8, STREAM_SEEK_CUR, STG_E_ACCESSDENIED, 7},
          Case{-7, STREAM_SEEK_CUR, S_OK, 0}, Case{INT64_MAX, STREAM_SEEK_END, STG_E_ACCESSDENIED, 0},
          Case{INT64_MIN, STREAM_SEEK_SET, STG_E_ACCESSDENIED, 0}, Case{1, 3, STG_E_INVALIDFUNCTION, 0}}) {
        EXPECT_EQ(s->Seek(move(c.move), c.origin, &at), c.result) << c.move << " " << c.origin;
        // A refused seek must leave the position where it was, which is why each case checks
        // position() as well as the result.
        EXPECT_EQ(s->position(), c.position) << c.move << " " << c.origin;
    }
    EXPECT_EQ(s->Write(buffer, 1, &n), E_NOTIMPL);
    EXPECT_EQ(s->Commit(0), S_OK);

    // Every one of the three interfaces must come back as the same IStream pointer, both directly
    // and through the odd-address query.
    for (const IID& iid : {IID_IStream, IID_ISequentialStream, IID_IUnknown}) {
        void* p = nullptr;
        ASSERT_EQ(s->QueryInterface(iid, &p), S_OK);
        EXPECT_EQ(p, static_cast<IStream*>(s.get()));
        // Releases the reference the successful query added.
        static_cast<IUnknown*>(p)->Release();
        p = nullptr;
        ASSERT_EQ(kit_test::queryAtOddAddress(s->comPtr(), iid, &p), S_OK);
        EXPECT_EQ(p, static_cast<IStream*>(s.get()));
        static_cast<IUnknown*>(p)->Release();
    }
}

TEST(LibraryStreamAdapter, ReadsWritesAndSeeksTheWrappedStream) {
    const auto memory = kit::make<vexa::io::MemoryStream>();
    const auto s = kit::make<com::DStreamToIStream>(memory);
    ULONG n = 0;
    ASSERT_EQ(s->Write("abcdef", 6, &n), S_OK);
    EXPECT_EQ(n, 6u);
    ULARGE_INTEGER at{};
    // Six bytes written, so 4 back from the end gives position 2 and the read returns the last
    // four bytes.
    ASSERT_EQ(s->Seek(move(-4), STREAM_SEEK_END, &at), S_OK);
    EXPECT_EQ(at.QuadPart, 2u);
    char buffer[8] = {};
    ASSERT_EQ(s->Read(buffer, 8, &n), S_OK);
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(std::string(buffer, n), "cdef");
    EXPECT_EQ(s->Read(buffer, 8, &n), S_OK);  // at the end: nothing, and no error
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(s->Seek(move(0), 7, &at), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(s->Commit(0), S_OK);

    // A stream that marks its end with the largest count gives no bytes.
    const auto marking = kit::make<com::DStreamToIStream>(kit::make<EndMarker>());
    n = 99;
    // The SIZE_MAX count is taken as the end: S_FALSE and zero bytes, where a stream that was
    // simply at its end gave S_OK.
    EXPECT_EQ(marking->Read(buffer, 8, &n), S_FALSE);
    EXPECT_EQ(n, 0u);

    const auto readOnly = kit::make<com::DStreamToIStream>(kit::make<ReadOnly>(std::vector<uint8_t>{1, 2}));
    // n starts at 99 so the test shows the refused write sets the count to zero.
    n = 99;
    EXPECT_EQ(readOnly->Write("x", 1, &n), E_NOTIMPL);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(readOnly->Commit(0), E_NOTIMPL);

    const auto failing = kit::make<com::DStreamToIStream>(kit::make<Failing>());
    n = 99;
    // The read's exception is turned into S_FALSE with a zero count.
    EXPECT_EQ(failing->Read(buffer, 4, &n), S_FALSE);
    EXPECT_EQ(n, 0u);
}

// An adapter stands for a stream: without one there is nothing to read or write.
TEST(LibraryStreamAdapter, IsMadeOnlyOverAStream) {
    // An empty stream reference is refused when the adapter is made, with a FormsException whose
    // message messageOf captures.
    EXPECT_EQ(kit_test::messageOf<forms::base::FormsException>(
                  [] { (void)kit::make<com::DStreamToIStream>(kit::Ref<vexa::io::Stream>()); }),
              "Invalid stream");
}
