// Clipboard formats, conversions, the data object and its COM adapters, and
// a round trip through the real clipboard.
#include <windows.h>
#include <ole2.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "kit/internal/win32/Com.h"
#include "forms/application/Application.h"
#include "forms/base/FormsException.h"
#include "forms/data/ComToDdataObject.h"
#include "forms/data/DataConvert.h"
#include "forms/data/DataFormats.h"
#include "forms/data/DataObject.h"
#include "forms/data/DtoComDataObject.h"
#include "support/ExceptionMessages.h"
#include "support/HostShell.h"

using namespace forms::data;
using forms::base::FormsException;
using kit_test::messageOf;
using Bytes = std::vector<uint8_t>;
using kit::internal::win32::ComRef;

namespace {

// Copies the characters of s as raw bytes and adds no terminating zero, so bytesOf("AB") is
// {'A','B'}; the text tests rely on this to build blocks that lack a terminator.
Bytes bytesOf(std::string_view s) { return Bytes(s.begin(), s.end()); }

// The UTF-8 format is registered by name, so its id is looked up at run time, unlike the fixed ids
// of Text (1), UnicodeText (13) and FileDrop (15).
int32_t utf8Id() { return DataFormats::getFormat(DataFormats::UTF8).id; }

// A DROPFILES block with the given names, wide or ANSI.
Bytes dropBlock(const std::vector<std::string>& names, bool wide) {
    // The header is zeroed and pFiles is set to the header's own size, so the names start right
    // after it.
    DROPFILES header{};
    header.pFiles = sizeof header;
    header.fWide = wide;
    Bytes out(sizeof header);
    std::memcpy(out.data(), &header, sizeof header);
    for (const std::string& n : names) {
        if (wide) {
            // Each char becomes one little-endian 16-bit unit with a zero high byte, so 'C' is
            // written as 'C',0.
            for (char c : n) out.insert(out.end(), {static_cast<uint8_t>(c), 0});
            // Each name ends with its own zero unit.
            out.insert(out.end(), {0, 0});
        } else {
            out.insert(out.end(), n.begin(), n.end());
            out.push_back(0);
        }
    }
    out.insert(out.end(), wide ? 2 : 1, 0);
    return out;
}

// Declared first in a test, so its destructor runs after every COM reference held by later locals
// has been released, and OLE is still up while they are released.
struct OleSession {
    OleSession() { EXPECT_TRUE(SUCCEEDED(OleInitialize(nullptr))); }
    ~OleSession() { OleUninitialize(); }
};

}  // namespace

TEST(DataFormatsTable, StandardNamesRegisteredNamesAndTypes) {
    // Standard ids map to fixed names, and the names map back to the same ids.
    EXPECT_EQ(DataFormats::getFormat(13).name, "UnicodeText");
    EXPECT_EQ(DataFormats::getFormat(1).name, "Text");
    EXPECT_EQ(DataFormats::getFormat("FileDrop").id, 15);
    EXPECT_EQ(DataFormats::getFormat("Locale").id, 16);

    // Names are exact: "text" is a format of its own, registered with the system.
    const DataFormats::Format lower = DataFormats::getFormat("text");
    // Name lookups match case exactly. An unknown name is registered with the system, gets an id
    // in the 0xC000-and-up range, and that id maps back to the same name.
    EXPECT_NE(lower.id, 1);
    EXPECT_GE(lower.id, 0xC000);
    EXPECT_EQ(lower.name, "text");
    EXPECT_EQ(DataFormats::getFormat(lower.id).name, "text");

    const DataFormats::Format utf8 = DataFormats::getFormatFor(TypeInfo::of(DataKind::Utf8Text));
    EXPECT_EQ(utf8.name, "UTF-8");
    // Looking up the same type twice gives the same id, so a registration is made once and then
    // reused.
    EXPECT_EQ(DataFormats::getFormatFor(TypeInfo::of(DataKind::Utf8Text)).id, utf8.id);
    EXPECT_EQ(DataFormats::getFormatFor(TypeInfo::of(DataKind::AnsiText)).id, 1);
    EXPECT_EQ(DataFormats::getFormatFor(TypeInfo::of(DataKind::Utf16Text)).id, 13);
    EXPECT_EQ(DataFormats::getFormatFor(TypeInfo::other("int[]")).name, "int[]");

    // The Object kind has no format, and an id that is neither standard nor registered cannot be
    // named; each throws its own message.
    EXPECT_EQ(messageOf<FormsException>([] { (void)DataFormats::getFormatFor(TypeInfo::of(DataKind::Object)); }),
              "Unknown data format");
    EXPECT_EQ(messageOf<FormsException>([] { (void)DataFormats::getFormat(0x7ABC); }), "Unable to get format");
}

TEST(DataConversion, BytesToTexts) {
    // ANSI text stops at the first zero byte, so "AB\0CD" reads as "AB".
    EXPECT_EQ(DataConvert::fromBytes(bytesOf(std::string("AB\0CD", 5)), 1).byteArray(), bytesOf("AB"));
    // UTF-16 text stops at the first zero unit, and the 'x' after it is dropped.
    EXPECT_EQ(DataConvert::fromBytes({'h', 0, 'i', 0, 0, 0, 'x', 0}, 13).utf16(), u"hi");
    EXPECT_EQ(DataConvert::fromBytes(bytesOf(std::string("h\xC3\xA9\0z", 5)), utf8Id()).utf8(), "h\xC3\xA9");
    // Format 2 is not one of the text formats, so its bytes come back unchanged as a Bytes value,
    // zeros included.
    const DataValue other = DataConvert::fromBytes({1, 2, 0, 3}, 2);
    EXPECT_EQ(other.kind(), DataKind::Bytes);
    EXPECT_EQ(other.byteArray(), (Bytes{1, 2, 0, 3}));

    // Texts without their terminator, an empty block included.
    for (const auto& [bytes, id] : {std::pair{bytesOf("AB"), 1}, std::pair{Bytes{}, 1}, std::pair{Bytes{'a', 0}, 13},
                                    std::pair{Bytes{}, 13}, std::pair{bytesOf("AB"), utf8Id()}})
        EXPECT_EQ(messageOf<FormsException>([&] { (void)DataConvert::fromBytes(bytes, id); }), "Invalid data") << id;
    // A UTF-16 block of odd length cannot be read as 16-bit units. The error comes from the kit's
    // array cast, not as the FormsException "Invalid data" that a missing terminator gives.
    EXPECT_EQ(messageOf<kit::kithelper::Exception>([] {
                  (void)DataConvert::fromBytes({'a', 0, 0}, 13);
              }),
              "array cast misalignment");
}

TEST(DataConversion, FileDropBlocks) {
    EXPECT_EQ(DataConvert::fromBytes(dropBlock({"C:\\a.txt", "D:\\b c"}, true), 15).files(),
              (std::vector<std::string>{"C:\\a.txt", "D:\\b c"}));
    EXPECT_EQ(DataConvert::fromBytes(dropBlock({"C:\\x", "y"}, false), 15).files(),
              (std::vector<std::string>{"C:\\x", "y"}));
    // Too short, or a list offset outside the block: no names.
    EXPECT_TRUE(DataConvert::fromBytes(Bytes(sizeof(DROPFILES), 0), 15).files().empty());
    // pFiles set to the block size points exactly at the end, which gives an empty list rather
    // than an error.
    Bytes outside = dropBlock({"z"}, true);
    reinterpret_cast<DROPFILES*>(outside.data())->pFiles = static_cast<DWORD>(outside.size());
    EXPECT_TRUE(DataConvert::fromBytes(outside, 15).files().empty());
    // A name cut off by the end of the block is read no further than the block.
    Bytes cut = dropBlock({"abc"}, true);
    // A wide "abc" block holds 10 bytes after the header: 6 for the letters, 2 for the name's zero
    // and 2 for the list's zero. Cutting 6 leaves "ab" with no terminator, and the reader stops at
    // the block end.
    cut.resize(cut.size() - 6);  // the final zero unit, the name's zero and its "c"
    EXPECT_EQ(DataConvert::fromBytes(cut, 15).files(), (std::vector<std::string>{"ab"}));
    // A list offset that is odd: the names start there, not a byte before.
    Bytes shifted = dropBlock({"ab"}, true);
    // The pad byte after the header moves the names to an odd offset. The extra zero at the end
    // keeps the total length even (20 + 8 + 2 = 30 with the usual 20-byte header), so the cast
    // still succeeds.
    shifted.insert(shifted.begin() + sizeof(DROPFILES), 0x7F);
    shifted.push_back(0);
    reinterpret_cast<DROPFILES*>(shifted.data())->pFiles = sizeof(DROPFILES) + 1;
    EXPECT_EQ(DataConvert::fromBytes(shifted, 15).files(), (std::vector<std::string>{"ab"}));
    // Unlike the shifted block, this one ends at an odd total length, so the block as a whole
    // fails the 16-bit cast.
    Bytes odd = dropBlock({"abc"}, true);
    odd.push_back(0);
    EXPECT_EQ(messageOf<kit::kithelper::Exception>([&] { (void)DataConvert::fromBytes(odd, 15); }),
              "array cast misalignment");
}

TEST(DataConversion, ValuesToBytes) {
    const Bytes drop = DataConvert::toBytes(15, DataValue::fileList({"x"}));
    // The list is written wide: 'x',0 for the name, 0,0 for the name's end and 0,0 for the list's
    // end, which makes 6 bytes.
    ASSERT_EQ(drop.size(), sizeof(DROPFILES) + 6);
    EXPECT_EQ(reinterpret_cast<const DROPFILES*>(drop.data())->pFiles, sizeof(DROPFILES));
    EXPECT_TRUE(reinterpret_cast<const DROPFILES*>(drop.data())->fWide);
    EXPECT_EQ(Bytes(drop.begin() + sizeof(DROPFILES), drop.end()), (Bytes{'x', 0, 0, 0, 0, 0}));
    EXPECT_EQ(DataConvert::fromBytes(drop, 15).files(), (std::vector<std::string>{"x"}));

    EXPECT_EQ(DataConvert::toBytes(13, DataValue::utf16Text(u"hi")), (Bytes{'h', 0, 'i', 0, 0, 0}));
    EXPECT_EQ(DataConvert::toBytes(1, DataValue::ansiText(bytesOf("ab"))), (Bytes{'a', 'b', 0}));
    EXPECT_EQ(DataConvert::toBytes(utf8Id(), DataValue::utf8Text("\xC3\xA9")), (Bytes{0xC3, 0xA9, 0}));
    // 0xC123 stands for any registered id here; the bytes written depend on the kind of the value,
    // not on the format.
    EXPECT_EQ(DataConvert::toBytes(0xC123, DataValue::utf32Text(U"a")), (Bytes{'a', 0, 0, 0, 0, 0, 0, 0}));
    // Other and Bytes values pass their bytes through with no terminator added.
    EXPECT_EQ(DataConvert::toBytes(0xC123, DataValue::other("int[]", {1, 0, 0, 0})), (Bytes{1, 0, 0, 0}));
    EXPECT_EQ(DataConvert::toBytes(2, DataValue::bytes({9, 8})), (Bytes{9, 8}));
    // A text is written as a text whatever the format; other values have no file-list form.
    EXPECT_EQ(DataConvert::toBytes(15, DataValue::utf8Text("x")), (Bytes{'x', 0}));
    // A Bytes value cannot be written as a file list.
    EXPECT_EQ(messageOf<FormsException>([] { (void)DataConvert::toBytes(15, DataValue::bytes({1})); }), "Invalid data");
}

TEST(DataConversion, BetweenTheTextFormats) {
    const DataValue utf8 = DataValue::utf8Text("caf\xC3\xA9");
    const DataValue utf16 = DataValue::utf16Text(u"caf\u00E9");
    const DataValue ansi = DataValue::ansiText({'c', 'a', 'f', 0xE9});  // Windows-1252 under Wine's default
    // Each text format is reached from the other two. é is C3 A9 in UTF-8, U+00E9 in UTF-16 and
    // the single byte E9 in ANSI.
    EXPECT_EQ(DataConvert::convertText("UTF-8", utf16).utf8(), "caf\xC3\xA9");
    EXPECT_EQ(DataConvert::convertText("UTF-8", ansi).utf8(), "caf\xC3\xA9");
    EXPECT_EQ(DataConvert::convertText("UnicodeText", utf8).utf16(), u"caf\u00E9");
    EXPECT_EQ(DataConvert::convertText("UnicodeText", ansi).utf16(), u"caf\u00E9");
    EXPECT_EQ(DataConvert::convertText("Text", utf8).byteArray(), ansi.byteArray());
    EXPECT_EQ(DataConvert::convertText("Text", utf16).byteArray(), ansi.byteArray());
    // None is returned when the source is already in the target format, when the name is not
    // exactly one of the three text names ("text" is not), or when the source is not text.
    for (const auto& [name, source] : {std::pair{"UTF-8", utf8}, std::pair{"Text", ansi}, std::pair{"text", utf8},
                                       std::pair{"UnicodeText", DataValue::bytes({1})}})
        EXPECT_TRUE(DataConvert::convertText(name, source).isNone()) << name;
}

TEST(DataObjectPairs, TextsInThreeFormatsConvertedWhenAsked) {
    const auto data = kit::make<DataObject>();
    // With AutoConvert::Yes, the UTF-8 text also lists UnicodeText and Text after it, in that
    // order, and they are filled only on reading.
    data->setData("UTF-8", AutoConvert::Yes, DataValue::utf8Text("h\xC3\xA9llo"));
    const std::vector<std::string> three{"UTF-8", "UnicodeText", "Text"};
    EXPECT_EQ(data->getFormats(), three);
    EXPECT_TRUE(data->getDataPresent("UnicodeText", AutoConvert::No));  // converts whatever the flag
    EXPECT_EQ(data->getData("UnicodeText", AutoConvert::No).utf16(), u"h\u00E9llo");
    // The converted ANSI text comes back without a terminator: "héllo" is five bytes, with é as
    // E9.
    EXPECT_EQ(data->getData("Text").byteArray(), (Bytes{'h', 0xE9, 'l', 'l', 'o'}));
    // Reading the converted formats neither adds names nor reorders them.
    EXPECT_EQ(data->getFormats(), three);

    // A new value under an existing name replaces it in place; placeholders never overwrite.
    data->setData("UnicodeText", DataValue::utf16Text(u"other"));
    EXPECT_EQ(data->getFormats(), three);
    EXPECT_EQ(data->getData("UnicodeText").utf16(), u"other");
    // The UTF-8 entry keeps its own value and is not rebuilt from the new UnicodeText.
    EXPECT_EQ(data->getData("UTF-8").utf8(), "h\xC3\xA9llo");

    // A missing format throws on getData, while getDataPresent only answers false.
    EXPECT_EQ(messageOf<FormsException>([&] { (void)data->getData("FileDrop"); }), "Data format not present");
    EXPECT_FALSE(data->getDataPresent("FileDrop"));
    // A value set without a name is filed under its type's format name, here "string[]". That name
    // is added after the existing ones, and the value can be read back by type.
    data->setData(DataValue::fileList({"C:\\f"}));
    EXPECT_EQ(data->getData(TypeInfo::of(DataKind::FileList)).files(), (std::vector<std::string>{"C:\\f"}));
    EXPECT_EQ(data->getFormats().back(), "string[]");

    const auto plain = kit::make<DataObject>();
    // With AutoConvert::No, only the given name is listed.
    plain->setData("Text", AutoConvert::No, DataValue::ansiText(bytesOf("a")));
    EXPECT_EQ(plain->getFormats(), (std::vector<std::string>{"Text"}));
}

TEST(DataObjectCom, AnswersFormatsAndDataToOle) {
    OleSession ole;
    const auto data = kit::make<DataObject>();
    data->setData("UTF-8", DataValue::utf8Text("caf\xC3\xA9"));
    // adopt takes over the reference that comPtr returns without adding another one, and ComRef
    // releases it when the test ends.
    ComRef<::IDataObject> com = ComRef<::IDataObject>::adopt(DtoComDataObject::create(data)->comPtr());

    // CF_TEXT is answered by converting the stored UTF-8: "café" becomes four ANSI bytes plus a
    // zero.
    FORMATETC f = globalFormat(CF_TEXT);
    STGMEDIUM m{};
    ASSERT_EQ(com->GetData(&f, &m), S_OK);
    EXPECT_EQ(m.tymed, static_cast<DWORD>(TYMED_HGLOBAL));
    // A null pUnkForRelease hands the HGLOBAL to the caller, so ReleaseStgMedium frees it.
    EXPECT_EQ(m.pUnkForRelease, nullptr);
    ASSERT_EQ(GlobalSize(m.hGlobal), 5u);
    EXPECT_EQ(std::memcmp(GlobalLock(m.hGlobal), "caf\xE9", 5), 0);  // with its zero byte
    GlobalUnlock(m.hGlobal);
    ReleaseStgMedium(&m);

    // Each row changes one field of a valid request: an lindex other than -1 gives DV_E_LINDEX, a
    // medium other than HGLOBAL gives DV_E_TYMED, the icon aspect gives DV_E_DVASPECT, and a
    // format not held gives DV_E_FORMATETC.
    struct Case {
        LONG lindex;
        DWORD tymed, aspect;
        CLIPFORMAT format;
        HRESULT result;
    };
    for (const Case& c : {Case{0, TYMED_HGLOBAL, DVASPECT_CONTENT, CF_TEXT, DV_E_LINDEX},
                          Case{-1, TYMED_ISTREAM, DVASPECT_CONTENT, CF_TEXT, DV_E_TYMED},
                          Case{-1, TYMED_HGLOBAL, DVASPECT_ICON, CF_TEXT, DV_E_DVASPECT},
                          Case{-1, TYMED_HGLOBAL, DVASPECT_CONTENT, CF_HDROP, DV_E_FORMATETC}}) {
        FORMATETC bad = globalFormat(c.format);
        bad.lindex = c.lindex;
        bad.tymed = c.tymed;
        bad.dwAspect = c.aspect;
        STGMEDIUM none{};
        EXPECT_EQ(com->GetData(&bad, &none), c.result) << c.lindex << " " << c.tymed << " " << c.format;
    }
    FORMATETC text = globalFormat(CF_UNICODETEXT), drop = globalFormat(CF_HDROP);
    // A convertible text answers S_OK, and an absent format answers S_FALSE rather than an error
    // code.
    EXPECT_EQ(com->QueryGetData(&text), S_OK);
    EXPECT_EQ(com->QueryGetData(&drop), S_FALSE);
    // Writing into a caller's medium and setting data are refused with E_UNEXPECTED.
    EXPECT_EQ(com->GetDataHere(&text, &m), E_UNEXPECTED);
    EXPECT_EQ(com->SetData(&text, &m, FALSE), E_UNEXPECTED);

    // The out pointer starts non-null, so the check shows that a failed QueryInterface clears it.
    IStream* notThere = reinterpret_cast<IStream*>(1);
    EXPECT_EQ(com->QueryInterface(IID_IStream, reinterpret_cast<void**>(&notThere)), E_NOINTERFACE);
    EXPECT_EQ(notThere, nullptr);

    // Three formats by two: 2 and S_OK, 1 and S_FALSE, then nothing.
    ComRef<IEnumFORMATETC> e;
    IEnumFORMATETC* untouched = nullptr;
    // Only the get direction can be enumerated; asking for the set direction gives E_NOTIMPL.
    EXPECT_EQ(com->EnumFormatEtc(DATADIR_SET, &untouched), E_NOTIMPL);
    ASSERT_EQ(com->EnumFormatEtc(DATADIR_GET, e.put()), S_OK);
    FORMATETC got[2]{};
    // fetched starts at 9 to show that Next overwrites it.
    ULONG fetched = 9;
    EXPECT_EQ(e->Next(2, got, &fetched), S_OK);
    EXPECT_EQ(fetched, 2u);
    // The enumerator follows getFormats order: UTF-8, then UnicodeText, then Text.
    EXPECT_EQ(got[0].cfFormat, utf8Id());
    EXPECT_EQ(got[1].cfFormat, CF_UNICODETEXT);
    EXPECT_EQ(got[1].tymed, static_cast<DWORD>(TYMED_HGLOBAL));
    EXPECT_EQ(got[1].lindex, -1);
    ComRef<IEnumFORMATETC> clone;
    // The clone is made after two formats have been fetched, so it starts at the third.
    ASSERT_EQ(e->Clone(clone.put()), S_OK);
    EXPECT_EQ(e->Next(2, got, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 1u);
    EXPECT_EQ(got[0].cfFormat, CF_TEXT);
    EXPECT_EQ(e->Next(2, got, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    EXPECT_EQ(clone->Next(1, got, &fetched), S_OK);  // the clone goes on from where it was made
    EXPECT_EQ(got[0].cfFormat, CF_TEXT);
    EXPECT_EQ(e->Reset(), S_OK);
    // Skipping past the end gives S_FALSE, while skipping exactly the three formats gives S_OK.
    EXPECT_EQ(e->Skip(5), S_FALSE);
    EXPECT_EQ(e->Reset(), S_OK);
    EXPECT_EQ(e->Skip(3), S_OK);
}

namespace {
// A data object whose reads fail with the given exception.
struct FailingData : DataObject {
    // Set by the test before each GetData call; the override calls it on every read, so the stored
    // value is never reached.
    std::function<void()> fail;
    DataValue getData(std::string_view, AutoConvert) override {
        fail();
        return {};
    }
};
// Counts the threadException reports. on is a static trampoline that receives the Reports object
// as self.
struct Reports {
    int count = 0;
    static void on(void* self, kit::Object*, forms::event::ThreadExceptionEventArgs&) {
        ++static_cast<Reports*>(self)->count;
    }
};
}  // namespace

TEST(DataObjectCom, FailuresOfTheDataBecomeResults) {
    OleSession ole;
    Reports reports;
    // The handler points at a stack object, so it is removed again at the end of the test.
    forms::application::Application::threadException() += {&reports, &Reports::on};
    const auto data = kit::make<FailingData>();
    // Only getData is overridden, so Text is stored and listed and GetData reaches the throwing
    // read.
    data->setData("Text", AutoConvert::No, DataValue::ansiText(bytesOf("a")));
    ComRef<::IDataObject> com = ComRef<::IDataObject>::adopt(DtoComDataObject::create(data)->comPtr());
    struct Case {
        std::function<void()> fail;
        HRESULT result;
        int reported;  // reports so far
    };
    // "Data format not present" becomes DV_E_FORMATETC without a report. The kit's out-of-memory
    // exception and bad_alloc become E_OUTOFMEMORY, and any other exception becomes E_UNEXPECTED;
    // each of these last three adds one report.
    for (const Case& c : {Case{[] { throw FormsException("Data format not present"); }, DV_E_FORMATETC, 0},
                          Case{[] { throw forms::base::OomException(); }, E_OUTOFMEMORY, 1},
                          Case{[] { throw std::bad_alloc(); }, E_OUTOFMEMORY, 2},
                          Case{[] { throw std::runtime_error("x"); }, E_UNEXPECTED, 3}}) {
        data->fail = c.fail;
        FORMATETC f = globalFormat(CF_TEXT);
        STGMEDIUM m{};
        EXPECT_EQ(com->GetData(&f, &m), c.result) << c.reported;
        // The count adds up across cases, so each row states the total so far.
        EXPECT_EQ(reports.count, c.reported);
    }
    forms::application::Application::threadException().remove({&reports, &Reports::on});
}

TEST(DataObjectCom, RoundTripThroughTheClipboardAndAnotherXClient) {
    OleSession ole;
    const auto data = kit::make<DataObject>();
    const std::string text =
        "Gr\xC3\xBC\xC3\x9F"
        "e from forms";
    data->setData("UTF-8", DataValue::utf8Text(text));
    // Under the default conversion, the UTF-8 text also lists UnicodeText and Text, which the loop
    // below checks.
    data->setData("FileDrop", DataValue::fileList({"C:\\one.txt", "C:\\two.txt"}));
    ComRef<::IDataObject> com = ComRef<::IDataObject>::adopt(DtoComDataObject::create(data)->comPtr());
    ASSERT_EQ(OleSetClipboard(com.get()), S_OK);

    ComRef<::IDataObject> pasted;
    ASSERT_EQ(OleGetClipboard(pasted.put()), S_OK);
    // Wraps the pasted COM object so that it can be read through the same calls as a DataObject.
    const auto adapter = kit::make<ComToDdataObject>(pasted.get());
    const std::vector<std::string> formats = adapter->getFormats();
    for (const char* name : {"UTF-8", "UnicodeText", "Text", "FileDrop"})
        EXPECT_NE(std::find(formats.begin(), formats.end(), name), formats.end()) << name;
    EXPECT_TRUE(adapter->getDataPresent("UnicodeText"));
    // Reading an absent format through the adapter throws "Unable to get data", not DataObject's
    // "Data format not present".
    EXPECT_FALSE(adapter->getDataPresent("Bitmap"));
    EXPECT_EQ(adapter->getData("UnicodeText").utf16(),
              u"Gr\u00FC\u00DF"
              "e from forms");
    // Reading by type uses the type's format name, here UTF-8.
    EXPECT_EQ(adapter->getData(TypeInfo::of(DataKind::Utf8Text)).utf8(), text);
    EXPECT_EQ(adapter->getData("FileDrop").files(), (std::vector<std::string>{"C:\\one.txt", "C:\\two.txt"}));
    EXPECT_EQ(messageOf<FormsException>([&] { (void)adapter->getData("Bitmap"); }), "Unable to get data");

    // Rendered into the system clipboard, the text is there for X clients too.
    ASSERT_EQ(OleFlushClipboard(), S_OK);
    // After the flush, xclip on the host writes the clipboard text to a host file, and timeout
    // stops it after 10 seconds.
    const std::string out = kit_test::hostTempFile("ql-forms-data.out");
    kit_test::runOnHost("timeout 10 xclip -o -selection clipboard > '" + out + "'", kit_test::Wait::Finished);
    EXPECT_EQ(kit_test::readHostFile(out), text);
    // The output file is removed through its path prefixed with the Z: drive.
    std::remove(("Z:" + out).c_str());
}

namespace {

// Another program's data object whose format enumerator never says it is
// done: every Next hands out one more format, up to `limit` calls. (A plain
// COM object on the stack: the interfaces' destructors are not virtual.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
struct EndlessFormats final : ::IDataObject, IEnumFORMATETC {
    // Starts at 1 for the stack owner. Release only counts down and never deletes, so the test can
    // check the balance at the end.
    ULONG refs = 1;
    size_t nextCalls = 0;
    // Number of Next calls that hand out a format; every call after that reports the end.
    size_t limit = 0;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC*) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    // Returns the object itself as its own enumerator and takes a reference that the caller must
    // release.
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC** out) override {
        AddRef();
        *out = this;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
    // Each call hands out one CF_TEXT format whatever count is asked for, until more than limit
    // calls have been made.
    HRESULT STDMETHODCALLTYPE Next(ULONG, FORMATETC* f, ULONG* fetched) override {
        if (++nextCalls > limit) {
            if (fetched) *fetched = 0;
            return S_FALSE;
        }
        *f = globalFormat(CF_TEXT);
        if (fetched) *fetched = 1;
        return S_OK;
    }
    // Skip and Reset do nothing, so the enumeration can only be ended by limit.
    HRESULT STDMETHODCALLTYPE Skip(ULONG) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Reset() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Clone(IEnumFORMATETC**) override { return E_NOTIMPL; }
};
#pragma GCC diagnostic pop

}  // namespace

// Listing another program's formats ends however long its enumerator goes
// on: there are no more formats than clipboard format numbers.
TEST(DataObjectCom, AnEnumeratorThatNeverEndsIsReadOnlyAsFarAsFormatsCanGo) {
    EndlessFormats other;
    other.limit = 1000000;  // far past any real list; ends the old unbounded read in time
    std::vector<std::string> names;
    {
        // The adapter is scoped so that its destructor has run and given back its references
        // before refs is checked.
        ComToDdataObject dropped(static_cast<::IDataObject*>(&other));
        names = dropped.getFormats();
    }
    // The adapter stops at MaxFormats names and calls Next at most one time more than that.
    EXPECT_LE(names.size(), ComToDdataObject::MaxFormats);
    EXPECT_LE(other.nextCalls, ComToDdataObject::MaxFormats + 1);
    ASSERT_FALSE(names.empty());
    // Every format handed out is CF_TEXT, so the first name is "Text".
    EXPECT_EQ(names.front(), "Text");
    EXPECT_EQ(other.refs, 1u);  // every reference taken was given back
}
