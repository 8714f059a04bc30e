#include <gtest/gtest.h>

#include <cstring>

#include "kit/kithelper/exceptions.h"
#include "vexa/core/Exception.h"
#include "vexa/io/Stream.h"
#include "vexa/sys/win32/com/Core.h"
#include "vexa/sys/win32/com/Init.h"

using namespace vexa::sys::win32::com;

namespace {
// COM is up for every test of this program, as the application's start-up makes it.
struct ComEnvironment : ::testing::Environment {
    void SetUp() override { Init::initialize(); }
};
const auto* const env = ::testing::AddGlobalTestEnvironment(new ComEnvironment);

const GUID sample = {0x3050f260, 0x98b5, 0x11cf, {0xbb, 0x82, 0x00, 0xaa, 0x00, 0xbd, 0xce, 0x0b}};
}  // namespace

TEST(Guid, TextFormsRoundTrip) {
    for (const char* text : {"{3050F260-98B5-11CF-BB82-00AA00BDCE0B}", "3050f260-98b5-11cf-bb82-00aa00bdce0b",
                             "[3050F260-98b5-11CF-bb82-00AA00BDCE0B]", "{3050F260-98B5-11CF-BB82-00AA00BDCE0B"})
        EXPECT_TRUE(Core::guidEquals(Core::parseGuid(text), sample)) << text;
    EXPECT_EQ(Core::guidToText(sample), "{3050f260-98b5-11cf-bb82-00aa00bdce0b}");
    EXPECT_TRUE(Core::guidEquals(Core::parseGuid(Core::guidToText(sample)), sample));
    try {
        Core::parseGuid("3050F26098B511CFBB8200AA00BDCE0B");
        FAIL() << "no exception";
    } catch (const vexa::core::FormatException& e) {
        EXPECT_EQ(e.msg, "Unrecognised Guid format.");
    }
}

TEST(Bstr, ConvertsBothWaysWithUtf8) {
    EXPECT_EQ(Core::toBstr(""), nullptr);
    EXPECT_EQ(Core::fromBstr(nullptr), "");
    std::string text = "Gr\xC3\xBC\xC3\x9F \xE6\x97\xA5 \xF0\x9F\x98\x80";
    BSTR b = Core::toBstr(text);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(SysStringLen(b), 9u);
    EXPECT_EQ(Core::fromBstr(b), text);  // frees b
    EXPECT_EQ(Core::fromBstr(SysAllocStringLen(L"", 0)), "");
    BSTR cut = Core::toBstr(std::string_view("ab\0cd", 5));  // ends at the text's first zero character
    EXPECT_EQ(SysStringLen(cut), 2u);
    Core::freeBstr(cut);
}

TEST(VariantTest, TextsNumbersAndClearing) {
    Variant t = Variant::fromText(VT_BSTR, "h\xC3\xA9llo");
    EXPECT_EQ(t.vt, VT_BSTR);
    EXPECT_EQ(t.toString(), "h\xC3\xA9llo");
    EXPECT_NE(t.bstrVal, nullptr);  // toString leaves the variant's own string
    Core::clearVariant(&t);
    EXPECT_EQ(t.vt, VT_EMPTY);

    Variant n = Variant::fromInt(VT_I4, -42);
    EXPECT_EQ(n.toString(), "-42");
    Variant b;
    b.vt = VT_BOOL;
    b.boolVal = VARIANT_TRUE;
    EXPECT_FALSE(b.toString().empty());
    EXPECT_EQ(Variant().toString(), "");
    Variant u;
    u.vt = VT_UNKNOWN;  // does not convert
    u.punkVal = nullptr;
    EXPECT_EQ(u.toString(), "");
}

namespace {
struct Probe : Implements<IStream> {
    static inline int destroyed = 0;
    Probe() : Implements<IStream>(IID_IStream) {}
    ~Probe() override { ++destroyed; }
    HRESULT STDMETHODCALLTYPE Read(void*, ULONG, ULONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }
};
}  // namespace

TEST(Implements, IdentityCountsAndRelease) {
    auto* p = new Probe;
    void* unk = nullptr;
    void* own = nullptr;
    ASSERT_EQ(p->QueryInterface(IID_IUnknown, &unk), S_OK);
    ASSERT_EQ(p->QueryInterface(IID_IStream, &own), S_OK);
    EXPECT_EQ(unk, own);
    EXPECT_EQ(p->refCount(), 3);
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(p->QueryInterface(IID_IDispatch, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(p->QueryInterface(IID_ISequentialStream, &other), E_NOINTERFACE);
    p->Release();
    p->Release();
    EXPECT_EQ(Probe::destroyed, 0);
    EXPECT_EQ(p->Release(), 0u);
    EXPECT_EQ(Probe::destroyed, 1);
    EXPECT_FALSE(Core::releaseObject(nullptr));
}

// An object that takes and drops a reference while it is being destroyed
// reaches zero a second time: that zero destroys and frees nothing again.
TEST(Implements, ASecondZeroDuringDestructionFreesNothing) {
    struct Reviving : Probe {
        ~Reviving() override {
            AddRef();
            Release();
        }
    };
    const int before = Probe::destroyed;
    EXPECT_EQ((new Reviving)->Release(), 0u);
    EXPECT_EQ(Probe::destroyed, before + 1);
}

// Callers outside the program hand over identifiers wherever they keep them:
// Wine's own pass one two bytes off an IID's alignment. The question is
// answered all the same. The call goes the way a C caller makes it, through
// the table with a plain pointer, so that no checked code of ours binds the
// misplaced identifier as an IID.
TEST(Implements, AnswersAnIdentifierAtAnyAddress) {
    auto* p = new Probe;
    using QueryFn = HRESULT(STDMETHODCALLTYPE*)(IStream*, const void*, void**);
    IStream* face = p->comPtr();
    const QueryFn query = (*reinterpret_cast<QueryFn* const*>(face))[0];
    alignas(IID) unsigned char buffer[sizeof(IID) + 2];
    for (const IID* iid : {&IID_IUnknown, &IID_IStream, &IID_IDispatch}) {
        std::memcpy(buffer + 2, iid, sizeof(IID));
        void* out = nullptr;
        const bool answered = iid != &IID_IDispatch;
        EXPECT_EQ(query(face, buffer + 2, &out), answered ? S_OK : E_NOINTERFACE);
        EXPECT_EQ(out, answered ? static_cast<void*>(face) : nullptr);
        if (out) p->Release();
    }
    EXPECT_EQ(p->Release(), 0u);
}

TEST(COMStreamTest, MatchesTheByteStream) {
    auto mem = kit::make<vexa::io::MemoryStream>();
    mem->writeString("abc");
    mem->setPosition(0);
    COMStream* s = COMStream::create(mem);
    void* out = nullptr;
    EXPECT_EQ(s->QueryInterface(IID_IDispatch, &out), E_NOINTERFACE);

    STATSTG st;
    ASSERT_EQ(s->Stat(&st, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(st.type, static_cast<DWORD>(STGTY_STREAM));
    EXPECT_EQ(st.cbSize.QuadPart, 3u);

    char buf[8] = {};
    ULONG n = 0;
    ASSERT_EQ(s->Read(buf, sizeof buf, &n), S_OK);
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(std::string(buf, n), "abc");
    ASSERT_EQ(s->Write("de", 2, &n), S_OK);
    EXPECT_EQ(mem->toString(), "abcde");

    LARGE_INTEGER move;
    move.QuadPart = -2;
    ULARGE_INTEGER pos;
    ASSERT_EQ(s->Seek(move, STREAM_SEEK_END, &pos), S_OK);
    EXPECT_EQ(pos.QuadPart, 3u);
    EXPECT_EQ(mem->getPosition(), 3u);
    EXPECT_EQ(s->Seek(move, 3, &pos), STG_E_INVALIDFUNCTION);

    IStream* clone = reinterpret_cast<IStream*>(1);
    EXPECT_EQ(s->Clone(&clone), E_NOTIMPL);
    EXPECT_EQ(clone, nullptr);

    mem->close();  // the stream's failure comes back as an HRESULT
    EXPECT_EQ(s->Read(buf, 1, &n), E_FAIL);
    EXPECT_EQ(n, 0u);
    s->Release();
    EXPECT_EQ(mem->refCount(), 1u);

    EXPECT_THROW(COMStream::create(nullptr), kit::kithelper::IllegalArgumentException);
}

TEST(Casts, NullAndRefusals) {
    EXPECT_EQ(Core::castToDocument2(nullptr).get(), nullptr);
    auto* p = new Probe;
    EXPECT_EQ(Core::castToPersistMoniker(p).get(), nullptr);
    EXPECT_THROW(Core::castToConnectionPointContainer(nullptr), vexa::core::ArgumentNullException);
    try {
        Core::castToConnectionPointContainer(p);
        FAIL();
    } catch (const vexa::core::InvalidCastException& e) {
        EXPECT_EQ(e.msg, "Invalid cast from 'IUnknown' to 'IConnectionPointContainer'.");
    }
    p->Release();
}

// Runs last: it takes COM down for the rest of the program.
TEST(ZInit, ClearingStopsAfterShutdown) {
    Init::initialize();  // a second initialisation does nothing
    EXPECT_TRUE(Init::initialised());
    Init::shutdown();
    EXPECT_FALSE(Init::initialised());
    // COM was initialised once, so the one uninitialisation took it down:
    // initialising it now is the thread's first again (S_OK, not S_FALSE).
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    CoUninitialize();
    Variant v = Variant::fromInt(VT_I4, 5);
    Core::clearVariant(&v);
    EXPECT_EQ(v.vt, VT_I4);  // untouched
    Init::shutdown();  // nothing to undo
    Init::initialize();
}
