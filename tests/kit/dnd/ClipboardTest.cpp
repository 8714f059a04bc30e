// The clipboard on a real display: what we copy is read back by us and by
// another X client (xclip) on the same display, what xclip puts there is
// pasted by us, and the data object OLE sees answers its formats.
#include <gtest/gtest.h>

#include <windows.h>
#include <ole2.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kit/dnd/Clipboard.h"
#include "kit/dnd/DND.h"
#include "kit/dnd/RTFTransfer.h"
#include "kit/dnd/TextTransfer.h"
#include "kit/kithelper/Scopes.h"
#include "kit/kithelper/values.h"
#include "kit/widgets/Display.h"
#include "PeerDataObject.h"
#include "support/HostShell.h"
#include "support/KitErrors.h"
#include "support/OddIid.h"

using namespace kit;
using namespace kit::dnd;
using kit::widgets::Display;
using Text = kithelper::ArrayWrapperT<char>;
using kit_test::readHostFile;
using kit_test::runOnHost;
using kit_test::serveFor;
using kit_test::Wait;

namespace {

std::string textOf(const Ref<Object>& o) {
    auto* t = dynamic_cast<const Text*>(o.get());
    return t ? t->array : "<not a text>";
}

struct ClipboardTest : ::testing::Test {
    void SetUp() override { display = Display::getDefault(); }
    Ref<Display> display;
    Ref<Transfer> text = TextTransfer::getInstance();
    Ref<Transfer> rtf = RTFTransfer::getInstance();
};

// The files that tell a host command has finished lie in the prefix's
// temporary folder, named after this process's id. An earlier process of
// the same id (the Wine server numbers its processes anew) may have left
// some there: they end no wait of this one's. Played in a temporary folder
// of the test's own, which the process's files go to meanwhile.
TEST(HostShell, FilesOfAnEarlierProcessOfTheSameIdEndNoWait) {
    wchar_t temp[MAX_PATH] = {};
    ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
    std::filesystem::path folder;
    for (int n = 0; folder.empty() && n < 100; ++n) {
        const std::filesystem::path candidate =
            std::filesystem::path(temp) /
            ("ql-host-shell-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(n));
        if (CreateDirectoryW(candidate.c_str(), nullptr)) folder = candidate;
    }
    ASSERT_FALSE(folder.empty()) << "no folder of the test's own";
    std::vector<wchar_t> tmp(32768);
    const bool hadTmp = GetEnvironmentVariableW(L"TMP", tmp.data(), static_cast<DWORD>(tmp.size())) != 0;
    const kit::kithelper::OnExit restored([&] {
        SetEnvironmentVariableW(L"TMP", hadTmp ? tmp.data() : nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    });
    ASSERT_TRUE(SetEnvironmentVariableW(L"TMP", folder.c_str()));
    const std::string out = kit_test::hostTempFile("ql-host-shell.out");
    ASSERT_NE(out.find("/ql-host-shell-"), std::string::npos) << out << " is not in the test's folder";
    for (int serial = 1; serial <= 100; ++serial)
        std::ofstream("Z:" + kit_test::hostTempFile("ql-host-" + std::to_string(serial) + ".done"))
            << "an earlier process's\n";
    runOnHost("sleep 1; echo finished > '" + out + "'", Wait::Finished);
    EXPECT_EQ(readHostFile(out), "finished\n") << "the wait ended before the command did";
}

TEST_F(ClipboardTest, CopiedTextAndRichTextReadBackHereAndInAnotherXClient) {
    const std::string plain =
        "Gr\xc3\xbc\xc3\x9f"
        "e\nline two";
    const std::string rich = "{\\rtf1\\ansi Hello}";
    auto clipboard = make<Clipboard>(display);
    clipboard->setContents({make<Text>(plain), make<Text>(rich)}, {text, rtf});
    EXPECT_EQ(textOf(clipboard->getContents(text)), plain);
    EXPECT_EQ(textOf(clipboard->getContents(rtf)), rich);
    bool unicode = false, richFormat = false;
    for (const Ref<TransferData>& td : clipboard->getAvailableTypes()) {
        unicode |= td->formatId == CF_UNICODETEXT;
        richFormat |= td->formatId == RTFTransfer::rtfFormatId();
    }
    EXPECT_TRUE(unicode);
    EXPECT_TRUE(richFormat);
    // Standard formats are named by number, registered ones by the system.
    const std::vector<std::string> names = clipboard->getAvailableTypeNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "CF_UNICODETEXT"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "Rich Text Format"), names.end());

    const std::string out = kit_test::hostTempFile("ql-clipboard.out");
    runOnHost("timeout 10 xclip -o -selection clipboard > '" + out + "'", Wait::Finished);
    EXPECT_EQ(readHostFile(out), plain);
    runOnHost("timeout 10 xclip -o -selection clipboard -t TARGETS > '" + out +
                  ".targets'; "
                  "timeout 10 xclip -o -selection clipboard -t text/rtf > '" +
                  out + "'",
              Wait::Finished);
    // Wine hands the rich-text block to X whole, its terminator included.
    EXPECT_EQ(readHostFile(out), rich + std::string(1, '\0')) << readHostFile(out + ".targets");
    std::remove(("Z:" + out).c_str());
    std::remove(("Z:" + out + ".targets").c_str());
    clipboard->dispose();
}

TEST_F(ClipboardTest, TextAnotherXClientPutsIsPasted) {
    auto clipboard = make<Clipboard>(display);
    // Wine takes another client's selection into the clipboard once, when it
    // loses the selection to it, and gives that up for good if a program has
    // the clipboard open at that moment (a read opens it). So nothing here
    // reads until the clipboard has changed, which needs no opening to see.
    const DWORD before = GetClipboardSequenceNumber();
    // xclip serves the selection until someone takes it (or 20 s pass).
    runOnHost("printf 'from the other client' | timeout 20 xclip -quiet -i -selection clipboard >/dev/null 2>&1",
              Wait::No);
    // Until xclip has started and Wine has seen the new owner: seconds on a
    // loaded machine.
    const ULONGLONG deadline = GetTickCount64() + 15000;
    while (GetClipboardSequenceNumber() == before && GetTickCount64() < deadline) serveFor(20);
    ASSERT_NE(GetClipboardSequenceNumber(), before) << "the clipboard did not change when xclip took the selection";
    // Wine fills the clipboard it has emptied before it lets it go.
    std::string got;
    while (got != "from the other client" && GetTickCount64() < deadline) {
        got = textOf(clipboard->getContents(text));
        if (got != "from the other client") serveFor(20);
    }
    EXPECT_EQ(got, "from the other client");
    // Take the clipboard back, which ends xclip.
    clipboard->setContents({make<Text>("done")}, {text});
    clipboard->dispose();
}

TEST_F(ClipboardTest, DisposedClipboardLeavesItsDataForOthers) {
    auto first = make<Clipboard>(display);
    first->setContents({make<Text>("outlives its clipboard")}, {text});
    first->dispose();
    first->dispose();  // a second dispose does nothing
    EXPECT_TRUE(first->isDisposed());
    EXPECT_EQ(kit_test::errorCode([&] { (void)first->getContents(text); }), KIT::ERROR_WIDGET_DISPOSED);
    auto second = make<Clipboard>(display);
    EXPECT_EQ(textOf(second->getContents(text)), "outlives its clipboard");
    second->dispose();
}

TEST_F(ClipboardTest, TheDataObjectAnswersItsFormatsAndThePreferredEffect) {
    auto clipboard = make<Clipboard>(display);
    IDataObject* data = clipboard->dataObject();
    FORMATETC unicode = TransferData::forFormat(CF_UNICODETEXT)->formatEtc;
    EXPECT_EQ(data->QueryGetData(&unicode), E_FAIL);
    clipboard->setContents({make<Text>("x"), make<Text>("{\\rtf1 x}")}, {text, rtf});
    EXPECT_EQ(data->QueryGetData(&unicode), S_OK);
    EXPECT_EQ(data->SetData(&unicode, nullptr, FALSE), E_NOTIMPL);
    IEnumFORMATETC* e = nullptr;
    EXPECT_EQ(data->EnumFormatEtc(DATADIR_SET, &e), E_NOTIMPL);
    ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, &e), S_OK);
    std::vector<int> listed;
    FORMATETC f{};
    while (e->Next(1, &f, nullptr) == S_OK) listed.push_back(f.cfFormat);
    e->Release();
    EXPECT_EQ(listed, (std::vector<int>{CF_UNICODETEXT, CF_TEXT, RTFTransfer::rtfFormatId(),
                                        clipboard->preferredDropEffectFormat()}));

    FORMATETC preferred = TransferData::forFormat(clipboard->preferredDropEffectFormat())->formatEtc;
    STGMEDIUM m{};
    ASSERT_EQ(data->GetData(&preferred, &m), S_OK);
    ASSERT_GE(GlobalSize(m.hGlobal), sizeof(DWORD));
    EXPECT_EQ(*static_cast<DWORD*>(GlobalLock(m.hGlobal)), static_cast<DWORD>(DROPEFFECT_COPY));
    GlobalUnlock(m.hGlobal);
    ReleaseStgMedium(&m);
    FORMATETC bitmap = TransferData::forFormat(CF_BITMAP)->formatEtc;
    EXPECT_EQ(data->GetData(&bitmap, &m), DV_E_FORMATETC);
    EXPECT_EQ(data->GetData(nullptr, &m), E_INVALIDARG);
    void* face = nullptr;
    EXPECT_EQ(data->QueryInterface(IID_IDataObject, nullptr), E_INVALIDARG);
    EXPECT_EQ(dnd_test::queryWithNullIid(data, &face), E_INVALIDARG);
    ASSERT_EQ(kit_test::queryAtOddAddress(data, IID_IDataObject, &face), S_OK);
    EXPECT_EQ(face, data);
    data->Release();
    clipboard->clearContents();
    EXPECT_EQ(OleIsCurrentClipboard(data), S_FALSE);
    clipboard->dispose();
}

// Told when the object it watches is destroyed.
struct DestroyFlag final : kithelper::DestroyListener {
    bool destroyed = false;
    void objectDestroyed(const Object*) noexcept override { destroyed = true; }
};

// The text transfer, except that its conversion first puts other data on the
// clipboard, as code run while a conversion pumps messages may.
struct ReplacingTransfer final : Transfer {
    Ref<Transfer> text = TextTransfer::getInstance();
    mutable Clipboard* clipboard = nullptr;
    const DestroyFlag* convertedGone = nullptr;
    mutable bool goneWhileConverting = false;
    std::vector<Ref<TransferData>> supportedTypes() const override { return text->supportedTypes(); }
    bool supportsType(const TransferData* td) const override { return text->supportsType(td); }
    std::vector<int> formatIds() const override { return text->formatIds(); }
    std::vector<std::string> formatNames() const override { return text->formatNames(); }
    bool isValidObject(const Object* object) const override { return text->isValidObject(object); }
    void toMedium(const Object* object, TransferData& td) const override {
        if (Clipboard* c = std::exchange(clipboard, nullptr)) c->setContents({make<Text>("replacing")}, {text});
        goneWhileConverting = convertedGone->destroyed;
        if (!goneWhileConverting) text->toMedium(object, td);
    }
    Ref<Object> fromMedium(TransferData& td) const override { return text->fromMedium(td); }
};

TEST_F(ClipboardTest, DataReplacedWhileItIsConvertedIsConvertedWhole) {
    auto clipboard = make<Clipboard>(display);
    auto replacing = make<ReplacingTransfer>();
    auto flag = make<DestroyFlag>();
    replacing->convertedGone = flag.get();
    {
        auto original = make<Text>("original");
        original->addDestroyListener(flag.get());
        clipboard->setContents({original}, {replacing});
    }  // held by the clipboard alone
    replacing->clipboard = clipboard.get();
    FORMATETC unicode = TransferData::forFormat(CF_UNICODETEXT)->formatEtc;
    STGMEDIUM m{};
    const HRESULT got = clipboard->dataObject()->GetData(&unicode, &m);
    EXPECT_FALSE(replacing->goneWhileConverting);
    ASSERT_EQ(got, S_OK);
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(GlobalLock(m.hGlobal))), L"original");
    GlobalUnlock(m.hGlobal);
    ReleaseStgMedium(&m);
    EXPECT_TRUE(flag->destroyed);  // let go once converted
    EXPECT_EQ(textOf(clipboard->getContents(text)), "replacing");
    clipboard->dispose();
}

TEST_F(ClipboardTest, BadArgumentsAndTheSelectionClipboard) {
    auto clipboard = make<Clipboard>(display);
    clipboard->setContents({make<Text>("kept")}, {text});
    using Objects = std::vector<Ref<Object>>;
    using Transfers = std::vector<Ref<Transfer>>;
    struct Case {
        Objects objects;
        Transfers transfers;
    };
    const Case cases[] = {
        {{make<Text>("a"), make<Text>("b")}, {text}},
        {{}, {}},
        {{nullptr}, {text}},
        {{make<Text>("a")}, {nullptr}},
        {{make<Text>("")}, {text}},
    };
    for (const Case& c : cases) {
        kit_test::Outcome o = kit_test::raised([&] { clipboard->setContents(c.objects, c.transfers); });
        EXPECT_EQ(o.kind, kit_test::Raised::IllegalArgument);
        EXPECT_EQ(o.message, "Argument not valid");
    }
    EXPECT_EQ(kit_test::errorCode([&] { (void)clipboard->getContents(nullptr); }), KIT::ERROR_ARGUMENT_NULL);
    clipboard->setContentsFor({make<Text>("only the selection")}, {text}, DND::SelectionClipboard);
    EXPECT_EQ(clipboard->getContentsFor(text, DND::SelectionClipboard), nullptr);
    EXPECT_TRUE(clipboard->getAvailableTypesFor(DND::SelectionClipboard).empty());
    EXPECT_EQ(textOf(clipboard->getContents(text)), "kept");

    kit_test::ErrorCode fromOtherThread;
    std::thread([&] { fromOtherThread = kit_test::errorCode([&] { (void)clipboard->getContents(text); }); }).join();
    EXPECT_EQ(fromOtherThread, KIT::ERROR_INVALID_THREAD_ACCESS);
    // A display that is gone has no thread to serve a clipboard on.
    kit_test::ErrorCode onDisposedDisplay;
    std::thread([&] {
        Ref<Display> gone = Display::newDisplay();
        gone->dispose();
        onDisposedDisplay = kit_test::errorCode([&] { (void)make<Clipboard>(gone); });
    }).join();
    EXPECT_EQ(onDisposedDisplay, KIT::ERROR_DEVICE_DISPOSED);
    clipboard->dispose();
}

}  // namespace
