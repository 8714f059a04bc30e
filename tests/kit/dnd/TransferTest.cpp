// Transfers and the format enumerator through their OLE records: the global
// blocks written for each format, what is read back from blocks a peer hands
// over (odd sizes, missing terminators, media the peer releases itself), and
// the enumerator's cursor.
#include <gtest/gtest.h>

#include <windows.h>
#include <ole2.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "kit/internal/win32/Com.h"
#include "kit/dnd/ByteArrayTransfer.h"
#include "kit/dnd/DND.h"
#include "kit/dnd/OleEnumFORMATETC.h"
#include "kit/dnd/RTFTransfer.h"
#include "kit/dnd/TextTransfer.h"
#include "kit/kithelper/values.h"
#include "PeerDataObject.h"
#include "support/KitErrors.h"
#include "support/OddIid.h"

using namespace kit;
using namespace kit::dnd;
using Bytes = kithelper::ArrayWrapperT<int8_t>;
using Text = kithelper::ArrayWrapperT<char>;
using dnd_test::PeerData;
using dnd_test::ReleaseOwner;
using kit::internal::win32::Implements;

namespace {

// Copies out the whole global block that toMedium wrote, terminators included, since the copy is
// sized by GlobalSize. The checks first require an HGLOBAL medium that has no release owner, so
// the block belongs to the medium alone.
std::vector<uint8_t> blockBytes(const TransferData& td) {
    const STGMEDIUM& m = td.medium.get();
    EXPECT_EQ(m.tymed, static_cast<DWORD>(TYMED_HGLOBAL));
    EXPECT_EQ(m.pUnkForRelease, nullptr);
    std::vector<uint8_t> out(GlobalSize(m.hGlobal));
    std::memcpy(out.data(), GlobalLock(m.hGlobal), out.size());
    GlobalUnlock(m.hGlobal);
    return out;
}

// Reads `format` from a peer holding `bytes` in it.
Ref<Object> readFrom(const Transfer& transfer, int format, std::vector<uint8_t> bytes) {
    // The peer holds the one block under `format`, and fromMedium reaches it through GetData on
    // dataObject. The test drops its own reference once the read has returned.
    auto* peer = new PeerData;
    peer->blocks[static_cast<CLIPFORMAT>(format)] = std::move(bytes);
    Ref<TransferData> td = TransferData::forFormat(format);
    td->dataObject = peer;
    Ref<Object> out = transfer.fromMedium(*td);
    peer->Release();
    return out;
}

// Gives a marker string instead of a null pointer, so a failed expectation prints what came back
// rather than crashing.
std::string textOf(const Ref<Object>& o) {
    auto* t = dynamic_cast<const Text*>(o.get());
    return t ? t->array : "<not a text>";
}

// Serves a single format id under one name. The tests use that id directly as the OLE clipboard
// format.
class TestBytesTransfer final : public ByteArrayTransfer {
public:
    std::vector<int> formatIds() const override { return {0xC123}; }
    std::vector<std::string> formatNames() const override { return {"test bytes"}; }
};

// "abc" as UTF-16 little-endian is 61 00 62 00 63 00 plus a two-byte zero unit, 8 bytes in all.
// The code-page form is 61 62 63 00, 4 bytes. The last check requires getInstance to return the
// same object on every call.
TEST(TextTransferTest, WritesUnicodeAndAnsiBlocksWithTheirTerminators) {
    auto text = make<Text>("abc");
    Ref<TransferData> unicode = TransferData::forFormat(CF_UNICODETEXT);
    TextTransfer::getInstance()->toMedium(text.get(), *unicode);
    EXPECT_EQ(unicode->result, S_OK);
    EXPECT_EQ(blockBytes(*unicode), (std::vector<uint8_t>{0x61, 0, 0x62, 0, 0x63, 0, 0, 0}));
    Ref<TransferData> ansi = TransferData::forFormat(CF_TEXT);
    TextTransfer::getInstance()->toMedium(text.get(), *ansi);
    EXPECT_EQ(blockBytes(*ansi), (std::vector<uint8_t>{0x61, 0x62, 0x63, 0}));
    EXPECT_EQ(TextTransfer::getInstance().get(), TextTransfer::getInstance().get());
}

// 0xFF cannot start a UTF-8 sequence, so it becomes U+FFFD. That is written little-endian as FD
// FF, between the units for a and b.
TEST(TextTransferTest, MalformedUtf8TravelsAsReplacementCharacters) {
    Ref<TransferData> td = TransferData::forFormat(CF_UNICODETEXT);
    TextTransfer::getInstance()->toMedium(make<Text>(std::string("a\xff"
                                                                 "b"))
                                              .get(),
                                          *td);
    EXPECT_EQ(blockBytes(*td), (std::vector<uint8_t>{0x61, 0, 0xFD, 0xFF, 0x62, 0, 0, 0}));
}

TEST(TextTransferTest, RefusesEmptyTextsForeignObjectsAndForeignFormatsBeforeAllocating) {
    struct Case {
        const Transfer* transfer;
        Ref<Object> object;
        int format;
    };
    // The cases are an empty text, a byte array given to a text transfer, a null object, text
    // asked for in the RTF format, and the RTF transfer asked for CF_TEXT.
    const Case cases[] = {
        {TextTransfer::getInstance().get(), make<Text>(""), CF_UNICODETEXT},
        {TextTransfer::getInstance().get(), make<Bytes>(std::vector<int8_t>{1}), CF_TEXT},
        {TextTransfer::getInstance().get(), nullptr, CF_TEXT},
        {TextTransfer::getInstance().get(), make<Text>("x"), RTFTransfer::rtfFormatId()},
        {RTFTransfer::getInstance().get(), make<Text>("{\\rtf1 x}"), CF_TEXT},
    };
    // A tymed still at TYMED_NULL after the exception shows the failure came before any medium was
    // filled.
    for (const Case& c : cases) {
        Ref<TransferData> td = TransferData::forFormat(c.format);
        kit_test::Outcome o = kit_test::raised([&] { c.transfer->toMedium(c.object.get(), *td); });
        EXPECT_EQ(o.kind, kit_test::Raised::Exception);
        EXPECT_EQ(o.code, DND::ErrorInvalidData);
        EXPECT_EQ(o.message, "Data does not have correct format for type");
        EXPECT_EQ(td->medium.get().tymed, static_cast<DWORD>(TYMED_NULL));
    }
}

TEST(TextTransferTest, ReadsBlocksUpToTheirTerminatorOrTheirEnd) {
    const TextTransfer& t = *TextTransfer::getInstance();
    // An odd last byte belongs to no unit.
    EXPECT_EQ(textOf(readFrom(t, CF_UNICODETEXT, {0x61, 0, 0x62, 0, 0, 0, 0x7A})), "ab");
    // The units after the first zero unit ("cd" here) are dropped, so the text stops at its
    // terminator.
    EXPECT_EQ(textOf(readFrom(t, CF_UNICODETEXT, {0x61, 0, 0x62, 0, 0, 0, 0x63, 0, 0x64, 0})), "ab");
    // No terminator and an even size: every unit is read, so the block's end ends the text.
    EXPECT_EQ(textOf(readFrom(t, CF_UNICODETEXT, {0x61, 0, 0x62, 0})), "ab");
    EXPECT_EQ(textOf(readFrom(t, CF_TEXT, {0})), "");
    // A sender that leaves out the terminator: the text ends with the block.
    EXPECT_EQ(textOf(readFrom(t, CF_TEXT, {0x61, 0x62, 0x63})), "abc");
    EXPECT_EQ(textOf(readFrom(*RTFTransfer::getInstance(), RTFTransfer::rtfFormatId(), {'{', '}'})), "{}");
    // A one-byte UTF-16 block holds no whole unit. The read gives null rather than an empty text.
    EXPECT_EQ(readFrom(t, CF_UNICODETEXT, {0x61}), nullptr);
}

TEST(TextTransferTest, TextLeavesThroughUnicodeIntactAndThroughTheCodePageWithItsDefaultCharacter) {
    // The snowman is three UTF-8 bytes but one character. In the code-page block it becomes a
    // single non-zero default byte, giving a, default, b, terminator: 4 bytes.
    const std::string text =
        "a\xe2\x98\x83"
        "b";  // a snowman between a and b
    Ref<TransferData> ansi = TransferData::forFormat(CF_TEXT);
    TextTransfer::getInstance()->toMedium(make<Text>(text).get(), *ansi);
    std::vector<uint8_t> bytes = blockBytes(*ansi);
    ASSERT_EQ(bytes.size(), 4u);
    EXPECT_EQ(bytes[0], 'a');
    EXPECT_NE(bytes[1], 0);
    EXPECT_EQ(bytes[2], 'b');
    Ref<TransferData> unicode = TransferData::forFormat(CF_UNICODETEXT);
    TextTransfer::getInstance()->toMedium(make<Text>(text).get(), *unicode);
    std::vector<uint8_t> units = blockBytes(*unicode);
    // The Unicode block read back must give the original UTF-8 bytes, snowman included.
    EXPECT_EQ(textOf(readFrom(*TextTransfer::getInstance(), CF_UNICODETEXT, units)), text);
}

// With an owner set, GetData hands the medium out with the owner AddRef'd as pUnkForRelease.
// Release must go through the owner, and the block must not be freed by the reader.
TEST(TransferTest, MediaAPeerKeepsAreReleasedThroughItAndNeverFreedByUs) {
    auto* peer = new PeerData;
    auto* owner = new ReleaseOwner;
    peer->owner = owner;
    peer->blocks[CF_UNICODETEXT] = {0x61, 0, 0, 0};
    Ref<TransferData> td = TransferData::forFormat(CF_UNICODETEXT);
    td->dataObject = peer;
    EXPECT_EQ(textOf(TextTransfer::getInstance()->fromMedium(*td)), "a");
    // Two references during GetData: the test's own, plus the one the reader takes for the call.
    EXPECT_EQ(peer->refsDuringGet, 2);  // held for the call, as the caller's is borrowed
    EXPECT_EQ(peer->refCount(), 1);
    EXPECT_EQ(owner->refCount(), 1);  // the medium's reference went back
    // The block still has its 4 bytes, so the test frees it itself.
    EXPECT_EQ(GlobalSize(peer->lastBlock), 4u);  // the block is still the peer's
    GlobalFree(peer->lastBlock);
    owner->Release();
    peer->Release();
}

TEST(TransferTest, ByteArraysTravelWholeBlocksAndFormatsMatchByBits) {
    TestBytesTransfer t;
    // supportedTypes' first record carries the transfer's single format id, 0xC123.
    Ref<TransferData> td = t.supportedTypes().at(0);
    t.toMedium(make<Bytes>(std::vector<int8_t>{1, 2, 3}).get(), *td);
    EXPECT_EQ(blockBytes(*td), (std::vector<uint8_t>{1, 2, 3}));
    // An empty byte array is refused like an empty text.
    EXPECT_EQ(kit_test::errorCode([&] { t.toMedium(make<Bytes>(std::vector<int8_t>{}).get(), *td); }),
              DND::ErrorInvalidData);
    const Ref<Object> read = readFrom(t, 0xC123, {9, 8, 7, 6, 5, 4, 3, 2});
    auto* got = dynamic_cast<const Bytes*>(read.get());
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->array.size(), 8u);

    struct Case {
        DWORD aspect;
        DWORD tymed;
        bool supported;
    };
    // Support needs the content aspect and TYMED_HGLOBAL among the tymed bits. Extra bits such as
    // TYMED_ISTREAM do not matter, but ISTREAM alone or the icon aspect fails.
    const Case cases[] = {
        {DVASPECT_CONTENT, TYMED_HGLOBAL | TYMED_ISTREAM, true},
        {DVASPECT_CONTENT, TYMED_ISTREAM, false},
        {DVASPECT_ICON, TYMED_HGLOBAL, false},
    };
    for (const Case& c : cases) {
        Ref<TransferData> probe = TransferData::forFormat(0xC123);
        probe->formatEtc.dwAspect = c.aspect;
        probe->formatEtc.tymed = c.tymed;
        EXPECT_EQ(t.supportsType(probe.get()), c.supported) << c.aspect << " " << c.tymed;
    }
    Ref<TransferData> a = TransferData::forFormat(CF_TEXT);
    Ref<TransferData> b = TransferData::forFormat(CF_TEXT);
    b->formatEtc.lindex = 3;
    // sameFormat ignores lindex, and a null record matches nothing.
    EXPECT_TRUE(TransferData::sameFormat(a.get(), b.get()));
    EXPECT_FALSE(TransferData::sameFormat(a.get(), nullptr));
    // A record with no dataObject reads as null.
    Ref<TransferData> detached = TransferData::forFormat(0xC123);
    EXPECT_EQ(t.fromMedium(*detached), nullptr);
}

// A transfer narrows what it takes by its own isByteArray.
class ShortBytesTransfer final : public ByteArrayTransfer {
public:
    std::vector<int> formatIds() const override { return {0xC124}; }
    std::vector<std::string> formatNames() const override { return {"short bytes"}; }
    // The base check runs first, so `bytes` is non-null before its size is read. At most 2 bytes
    // pass.
    bool isByteArray(const Object* object) const override {
        auto* bytes = dynamic_cast<const Bytes*>(object);
        return ByteArrayTransfer::isByteArray(object) && bytes->array.size() <= 2;
    }
};

TEST(TransferTest, ToMediumTakesWhatTheTransfersOwnIsByteArrayTakes) {
    ShortBytesTransfer t;
    Ref<TransferData> td = t.supportedTypes().at(0);
    t.toMedium(make<Bytes>(std::vector<int8_t>{1, 2}).get(), *td);
    EXPECT_EQ(blockBytes(*td), (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(kit_test::errorCode([&] {
                  t.toMedium(make<Bytes>(std::vector<int8_t>{1, 2, 3}).get(), *td);
              }),
              DND::ErrorInvalidData);
    // isByteArray is virtual, so a call through a base reference still reaches the override: 3
    // bytes fail and 1 passes.
    const ByteArrayTransfer& base = t;
    EXPECT_FALSE(base.isByteArray(make<Bytes>(std::vector<int8_t>{1, 2, 3}).get()));
    EXPECT_TRUE(base.isByteArray(make<Bytes>(std::vector<int8_t>{1}).get()));
}

// Formats 1, 2 and 3 in order, so each position of the cursor can be told from the format it
// returns.
std::vector<FORMATETC> threeFormats() {
    return {TransferData::forFormat(1)->formatEtc, TransferData::forFormat(2)->formatEtc,
            TransferData::forFormat(3)->formatEtc};
}

TEST(FormatEnumeratorTest, NextSkipAndResetWalkTheRecords) {
    IEnumFORMATETC* e = OleEnumFORMATETC::create(threeFormats())->comPtr();
    FORMATETC f[5]{};
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(e->Next(1, f, nullptr), S_OK);
        EXPECT_EQ(f[0].cfFormat, i);
    }
    // Past the last record Next answers S_FALSE, and the record it hands back is cleared: cfFormat
    // reads 0.
    EXPECT_EQ(e->Next(1, f, nullptr), S_FALSE);
    EXPECT_EQ(f[0].cfFormat, 0);
    e->Reset();
    ULONG fetched = 99;
    // Asking 5 from the start fetches all 3 and answers S_FALSE because fewer came than were
    // asked. A second ask fetches 0.
    EXPECT_EQ(e->Next(5, f, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 3u);
    EXPECT_EQ(f[2].cfFormat, 3);
    EXPECT_EQ(e->Next(5, f, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    // More than one record asked with no fetched count is refused, as are a null array and a zero
    // skip.
    EXPECT_EQ(e->Next(2, f, nullptr), E_INVALIDARG);
    EXPECT_EQ(e->Next(1, nullptr, &fetched), E_INVALIDARG);
    EXPECT_EQ(e->Skip(0), E_INVALIDARG);
    e->Reset();
    // A skip past the end (even one that would wrap a 32-bit count) stops at the last record.
    EXPECT_EQ(e->Skip(0xFFFFFFFFu), S_FALSE);
    // After the skip stops at the last record, Next returns format 3.
    EXPECT_EQ(e->Next(1, f, nullptr), S_OK);
    EXPECT_EQ(f[0].cfFormat, 3);
    IEnumFORMATETC* clone = reinterpret_cast<IEnumFORMATETC*>(1);
    EXPECT_EQ(e->Clone(&clone), E_NOTIMPL);
    void* other = reinterpret_cast<void*>(1);
    // A failed query also clears the out pointer, which had been set to 1 beforehand.
    EXPECT_EQ(e->QueryInterface(IID_IDataObject, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(e->QueryInterface(IID_IEnumFORMATETC, nullptr), E_NOINTERFACE);
    EXPECT_EQ(dnd_test::queryWithNullIid(e, &other), E_NOINTERFACE);
    EXPECT_EQ(kit_test::queryAtOddAddress(e, IID_IDataObject, &other), E_NOINTERFACE);
    ASSERT_EQ(kit_test::queryAtOddAddress(e, IID_IEnumFORMATETC, &other), S_OK);
    EXPECT_EQ(other, e);
    // The successful query added a reference. This release drops it, and the next one takes the
    // count to zero.
    e->Release();
    EXPECT_EQ(e->Release(), 0u);
}

TEST(FormatEnumeratorTest, KeepsItsOwnCopiesOfTheRecords) {
    std::vector<FORMATETC> formats = threeFormats();
    IEnumFORMATETC* e = OleEnumFORMATETC::create(formats)->comPtr();
    // Overwriting the caller's vector after create must not change what Next returns.
    formats.assign(3, FORMATETC{});
    FORMATETC f{};
    EXPECT_EQ(e->Next(1, &f, nullptr), S_OK);
    EXPECT_EQ(f.cfFormat, 1);
    e->Release();
}

}  // namespace
