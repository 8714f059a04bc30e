// A drag source through its own OLE objects: the data it produces from its
// listeners' answers, what the drop side reports back, and the events of a
// drag run by the system's drag loop.
#include <gtest/gtest.h>

#include "kit/graphics/Win32.h"

#include <ole2.h>
#include <commctrl.h>
#include <shobjidl.h>

#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "PeerDataObject.h"
#include "kit/dnd/DND.h"
#include "kit/dnd/DragSource.h"
#include "kit/dnd/DragSourceEffect.h"
#include "kit/dnd/DragSourceListener.h"
#include "kit/dnd/TableDragSourceEffect.h"
#include "kit/dnd/TextTransfer.h"
#include "kit/dnd/TreeDragSourceEffect.h"
#include "kit/graphics/Image.h"
#include "kit/graphics/ImageData.h"
#include "kit/internal/win32/OS.h"
#include "kit/widgets/Table.h"
#include "kit/widgets/TableItem.h"
#include "kit/widgets/Tree.h"
#include "kit/kithelper/values.h"
#include "kit/widgets/Canvas.h"
#include "kit/widgets/WidgetTestSupport.h"
#include "support/KitErrors.h"
#include "support/OddIid.h"

using namespace kit;
using namespace kit::dnd;
using namespace kit::widgets;
using namespace kit::widgets::test;
using dnd_test::ReleaseOwner;
using Text = kithelper::ArrayWrapperT<char>;

namespace {

// Records the order of event types it receives. answer, veto and performed steer what each test's
// drag does, and source lets dragStart report back to its own drag source.
struct Recorder final : Object, DragSourceListener {
    std::vector<EventType> types;
    std::string answer;  // data given at DragSetData; empty: none
    bool sawData = false;  // DragSetData arrived with data already answered
    bool veto = false;
    DWORD performed = 0;  // reported by the "drop side" while the drag runs
    int endDetail = -1;
    bool endDoit = true;
    DragSource* source = nullptr;
    void dragStart(DragSourceEvent* e) override {
        types.push_back(DND::DragStart);
        // Clearing doit at the start stops the drag. The veto test then sees DragStart and nothing
        // after it.
        if (veto) e->doit = false;
        // Reporting inside DragStart happens before the drag loop runs, so the source already
        // holds the performed effect when the loop ends.
        if (performed) report(source, performed);
    }
    void dragSetData(DragSourceEvent* e) override {
        types.push_back(DND::DragSetData);
        // This is true only when a handler that ran earlier, such as the source effect, already
        // filled the data.
        sawData = e->data != nullptr;
        // An empty answer leaves the data unset, and GetData then refuses the format.
        if (!answer.empty()) e->data = make<Text>(answer);
    }
    void dragFinished(DragSourceEvent* e) override {
        types.push_back(DND::DragEnd);
        endDetail = e->detail;
        endDoit = e->doit;
    }
    // What a drop target does to tell the source which operation it performed.
    static HRESULT report(DragSource* s, DWORD effect) {
        FORMATETC f{static_cast<CLIPFORMAT>(DragSource::performedDropEffectFormat()), nullptr, DVASPECT_CONTENT, -1,
                    TYMED_HGLOBAL};
        STGMEDIUM m{};
        m.tymed = TYMED_HGLOBAL;
        // GMEM_FIXED makes the handle usable directly as a pointer, which the memcpy below relies
        // on.
        m.hGlobal = GlobalAlloc(GMEM_FIXED, sizeof effect);
        std::memcpy(m.hGlobal, &effect, sizeof effect);
        return s->dataObject()->SetData(&f, &m, TRUE);
    }
};

struct DragSourceTest : WidgetFixture {
    // Builds a canvas in the open shell and a source with copy and move that offers text, with the
    // recorder attached. The recorder is told the source so that dragStart can report to it.
    void SetUp() override {
        WidgetFixture::SetUp();
        canvas = Canvas::create(shell.get(), 0);
        recorder = make<Recorder>();
        source = DragSource::create(canvas.get(), DND::OperationCopy | DND::OperationMove);
        source->setTransfer({TextTransfer::getInstance()});
        source->addDragListener(recorder.get());
        recorder->source = source.get();
    }
    // Raises DragDetect on the canvas the way the system would, which starts a drag through the
    // source.
    void dragFromControl() {
        auto detect = make<Event>();
        detect->x = 3;
        detect->y = 4;
        canvas->notifyListeners(KIT::DragDetect, detect);
    }
    Ref<Canvas> canvas;
    Ref<Recorder> recorder;
    Ref<DragSource> source;
};

TEST_F(DragSourceTest, DataComesFromTheListenersAnswerAndAMissingAnswerIsRefused) {
    IDataObject* data = source->dataObject();
    FORMATETC unicode{CF_UNICODETEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM m{};
    // Each GetData first raises DragSetData. The recorder gives no answer yet, so the source
    // refuses the format.
    EXPECT_EQ(data->GetData(&unicode, &m), DV_E_FORMATETC);  // no answer: refused, nothing thrown
    recorder->answer = "dragged";
    ASSERT_EQ(data->GetData(&unicode, &m), S_OK);
    // The text comes back as an HGLOBAL of UTF-16 ending in a terminator, read here as a wide
    // string.
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(GlobalLock(m.hGlobal))), L"dragged");
    GlobalUnlock(m.hGlobal);
    // After GetData the caller owns the medium, so it must free the global memory.
    ReleaseStgMedium(&m);
    // Every GetData call raises one DragSetData, whether refused or answered: two calls, two
    // events.
    EXPECT_EQ(recorder->types, (std::vector<EventType>{DND::DragSetData, DND::DragSetData}));

    IEnumFORMATETC* e = nullptr;
    // Formats can be enumerated only for getting. The set direction is not implemented.
    EXPECT_EQ(data->EnumFormatEtc(DATADIR_SET, &e), E_NOTIMPL);
    ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, &e), S_OK);
    FORMATETC f[3]{};
    ULONG fetched = 0;
    // Asking for three formats yields two, and S_FALSE because fewer came back than were asked
    // for.
    EXPECT_EQ(e->Next(3, f, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 2u);  // the text formats only
    e->Release();
    EXPECT_EQ(data->GetDataHere(&unicode, &m), E_NOTIMPL);

    // Each object reaches the other; IUnknown is the drop source on both.
    IDropSource* drop = source->dropSource();
    // Each case gives the interface a query on the asked object must return. IUnknown returns the
    // drop source from both objects, so the two share one COM identity.
    struct Case {
        IUnknown* asked;
        const IID* iid;
        IUnknown* answer;
    };
    const Case cases[] = {
        {drop, &IID_IDataObject, data}, {drop, &IID_IUnknown, drop},    {data, &IID_IDropSource, drop},
        {data, &IID_IUnknown, drop},    {data, &IID_IDataObject, data},
    };
    for (const Case& c : cases) {
        void* got = nullptr;
        ASSERT_EQ(c.asked->QueryInterface(*c.iid, &got), S_OK);
        EXPECT_EQ(got, c.answer);
        // Each successful query added a reference, which is released to keep the counts balanced.
        static_cast<IUnknown*>(got)->Release();
        got = nullptr;
        // The same query made through kit_test::queryAtOddAddress must give the same pointer.
        ASSERT_EQ(kit_test::queryAtOddAddress(c.asked, *c.iid, &got), S_OK);
        EXPECT_EQ(got, c.answer);
        static_cast<IUnknown*>(got)->Release();
    }
    // got starts non-null so the test shows that a failed query writes nullptr into it.
    void* got = reinterpret_cast<void*>(1);
    EXPECT_EQ(drop->QueryInterface(IID_IEnumFORMATETC, &got), E_NOINTERFACE);
    EXPECT_EQ(got, nullptr);
    // A null output pointer is refused with E_INVALIDARG rather than written through.
    EXPECT_EQ(data->QueryInterface(IID_IDataObject, nullptr), E_INVALIDARG);
    EXPECT_EQ(dnd_test::queryWithNullIid(drop, &got), E_INVALIDARG);
}

TEST_F(DragSourceTest, TheDropSideReportsThroughSetDataAndForeignMediaAreOnlyReleased) {
    IDropSource* drop = source->dropSource();
    // Escape pressed cancels. The button released with no key drops. The button still down
    // continues the loop.
    EXPECT_EQ(drop->QueryContinueDrag(TRUE, MK_LBUTTON), DRAGDROP_S_CANCEL);
    EXPECT_EQ(drop->QueryContinueDrag(FALSE, 0), DRAGDROP_S_DROP);
    EXPECT_EQ(drop->QueryContinueDrag(FALSE, MK_LBUTTON), S_OK);
    // The source asks the system to use its default cursors.
    EXPECT_EQ(drop->GiveFeedback(DROPEFFECT_COPY), DRAGDROP_S_USEDEFAULTCURSORS);

    // The test takes one reference of its own. SetData with fRelease TRUE must release the medium,
    // which calls the owner named in pUnkForRelease. The null stream medium is never read, only
    // released.
    auto* owner = new ReleaseOwner;
    owner->AddRef();
    FORMATETC f{static_cast<CLIPFORMAT>(DragSource::performedDropEffectFormat()), nullptr, DVASPECT_CONTENT, -1,
                TYMED_ISTREAM};
    STGMEDIUM m{};
    m.tymed = TYMED_ISTREAM;
    m.pstm = nullptr;
    m.pUnkForRelease = owner;
    EXPECT_EQ(source->dataObject()->SetData(&f, &m, TRUE), S_OK);
    EXPECT_EQ(owner->refCount(), 1);  // released as its owner asked
    owner->Release();
    // A null format is refused with E_INVALIDARG.
    EXPECT_EQ(source->dataObject()->SetData(nullptr, &m, TRUE), E_INVALIDARG);
}

TEST_F(DragSourceTest, ADragEndsWithTheOperationTheDropSideReported) {
    struct Case {
        DWORD performed;
        int detail;
    };
    // The drag loop ends at once here (no button is held), answering no effect.
    const Case cases[] = {
        {DROPEFFECT_MOVE, DND::OperationTargetMove},
        {DROPEFFECT_COPY, DND::OperationCopy},
        {0, DND::OperationNone},
    };
    // Each pass clears the events and sets the effect reported during DragStart. The loop answers
    // no effect, so the end detail follows the report: MOVE gives TargetMove, COPY gives Copy, and
    // 0 gives None.
    for (const Case& c : cases) {
        recorder->types.clear();
        recorder->performed = c.performed;
        dragFromControl();
        EXPECT_EQ(recorder->types.front(), DND::DragStart);
        EXPECT_EQ(recorder->types.back(), DND::DragEnd);
        EXPECT_EQ(recorder->endDetail, c.detail) << c.performed;
    }
}

TEST_F(DragSourceTest, AVetoOrNoTransfersMeanNoDrag) {
    recorder->veto = true;
    dragFromControl();
    // After a veto there is no DragSetData and no DragEnd.
    EXPECT_EQ(recorder->types, std::vector<EventType>{DND::DragStart});
    recorder->veto = false;
    recorder->types.clear();
    // An empty transfer list also ends the attempt right after DragStart.
    source->setTransfer({});
    dragFromControl();
    EXPECT_EQ(recorder->types, std::vector<EventType>{DND::DragStart});
}

TEST_F(DragSourceTest, OneDragSourcePerControl) {
    // A second source on the same control raises "Cannot initialize Drag".
    kit_test::Outcome o = kit_test::raised([&] { (void)DragSource::create(canvas.get(), 0); });
    EXPECT_EQ(o.kind, kit_test::Raised::Error);
    EXPECT_EQ(o.message, "Cannot initialize Drag");
    source->dispose();
    // After dispose the source hands out no data object, and the control takes a new source.
    EXPECT_EQ(source->dataObject(), nullptr);
    auto again = DragSource::create(canvas.get(), 0);
    // A source created with style 0 reads back as OperationMove.
    EXPECT_EQ(again->getStyle(), DND::OperationMove);
    canvas->dispose();
    // Disposing the control disposes the source on it.
    EXPECT_TRUE(again->isDisposed());
}

// An effect that answers the data before the listener: the listener sees its answer.
struct AnsweringEffect final : DragSourceEffect {
    using DragSourceEffect::DragSourceEffect;
    // Fills the data whenever DragSetData reaches the effect.
    void dragSetData(DragSourceEvent* e) override { e->data = make<Text>("from the effect"); }
};

TEST_F(DragSourceTest, TheEffectRunsBeforeTheListener) {
    source->setDragSourceEffect(make<AnsweringEffect>(canvas.get()));
    FORMATETC unicode{CF_UNICODETEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM m{};
    // The recorder's answer is empty, so whatever data arrives can only be the effect's.
    ASSERT_EQ(source->dataObject()->GetData(&unicode, &m), S_OK);  // the listener gives no answer of its own
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(GlobalLock(m.hGlobal))), L"from the effect");
    GlobalUnlock(m.hGlobal);
    ReleaseStgMedium(&m);
    EXPECT_TRUE(recorder->sawData);  // the listener came second and saw the effect's answer
    // An effect built on a null control raises ERROR_ARGUMENT_NULL.
    EXPECT_EQ(kit_test::errorCode([] { AnsweringEffect none(nullptr); }), KIT::ERROR_ARGUMENT_NULL);
}

}  // namespace

// ---- Drag images --------------------------------------------------------------------

namespace {

// What a window answers when the shell asks it for its drag image: a 2×2
// picture with the hot spot at `offset` and the given colour key.
struct ShellImage {
    // CLR_NONE means no colour key, so the image keeps its alpha. The default offset y of 2 moves
    // a start at y 20 to 22.
    COLORREF key = CLR_NONE;
    POINT offset{0, 2};
    HBITMAP handed = nullptr;  // the bitmap given away, to check it was deleted
    // The number of times the window was asked, checked to be 1 per drag start.
    int asked = 0;
};

// Window subclass procedure that answers the shell's drag-image request. The message number is
// registered once by name. Every other message goes to DefSubclassProc.
LRESULT CALLBACK answerShellImage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    static const UINT getDragImage = RegisterWindowMessageW(L"ShellGetDragImage");
    if (msg != getDragImage) return DefSubclassProc(hwnd, msg, wParam, lParam);
    auto* shell = reinterpret_cast<ShellImage*>(data);
    ++shell->asked;
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = 2;
    // A negative height makes a top-down DIB, so the first pixels in memory form the top row.
    h.biHeight = -2;
    h.biPlanes = 1;
    h.biBitCount = 32;
    h.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&h), DIB_RGB_COLORS, &bits, nullptr, 0);
    // Blue, green, red, alpha per pixel; the alphas are 0x10, 0x20, 0x30, 0x40.
    const uint8_t pixels[16] = {1, 2, 3, 0x10, 4, 5, 6, 0x20, 7, 8, 9, 0x30, 10, 11, 12, 0x40};
    std::memcpy(bits, pixels, sizeof pixels);
    // lParam points to the SHDRAGIMAGE record the answer must fill.
    auto* out = reinterpret_cast<SHDRAGIMAGE*>(lParam);
    out->sizeDragImage = {2, 2};
    out->ptOffset = shell->offset;
    out->hbmpDragImage = bitmap;
    out->crColorKey = shell->key;
    // The bitmap is handed to the caller, and the tests later check that the effect deleted it.
    shell->handed = bitmap;
    return TRUE;
}

struct DragImageTest : WidgetFixture {
    // The effect a drag source chooses for the control, driven as a drag would.
    static DragSourceEffect* effectOf(DragSource* source) { return source->getDragSourceEffect(); }
    // Sets the source widget and a start of 10,20 on the record, which the events wrap. The
    // expected positions in the image tests are measured from this start.
    static DragSourceEvent startEvent(DNDEvent* record, Widget* source) {
        record->widget = source;
        record->x = 10;
        record->y = 20;
        return DragSourceEvent(record);
    }
};

TEST_F(DragImageTest, TreesAndTablesTakeTheImageTheirWindowDrawsAndDisposeItAtTheEnd) {
    auto tree = Tree::create(shell.get(), 0);
    auto table = Table::create(shell.get(), KIT::RIGHT_TO_LEFT);  // mirrored
    struct Case {
        Control* control;
        COLORREF key;
        int x;
        bool alpha;
        int offsetX = 0;
    };
    // Trees count the hot spot from the left: x = 10 + offset, so 0 gives 10 and 2 gives 12. The
    // mirrored table gives 10 + (2 - offset). Every case expects y = 20 + 2 = 22. A colour key
    // yields a transparent pixel instead of alpha.
    const Case cases[] = {
        {tree.get(), CLR_NONE, 10, true},     {tree.get(), 0x030201, 10, false}, {tree.get(), CLR_NONE, 12, true, 2},
        {table.get(), CLR_NONE, 12, true},  // mirrored: the hot spot counts from the right edge (2 - 0)
        {table.get(), CLR_NONE, 10, true, 2},  // (2 - 2)
        {table.get(), CLR_NONE, 11, true, 1},  // (2 - 1)
    };
    // The mirrored table cases rely on RIGHT_TO_LEFT producing the MIRRORED style.
    ASSERT_TRUE(table->getStyle() & KIT::MIRRORED);
    auto treeSource = DragSource::create(tree.get(), 0);
    auto tableSource = DragSource::create(table.get(), 0);
    // The source picks a tree effect or a table effect to match its control.
    EXPECT_NE(dynamic_cast<TreeDragSourceEffect*>(effectOf(treeSource.get())), nullptr);
    EXPECT_NE(dynamic_cast<TableDragSourceEffect*>(effectOf(tableSource.get())), nullptr);

    // A window that does not answer gives no image and leaves the position alone.
    for (DragSource* s : {treeSource.get(), tableSource.get()}) {
        auto record = make<DNDEvent>();
        DragSourceEvent e = startEvent(record.get(), s);
        effectOf(s)->dragStart(&e);
        EXPECT_EQ(e.image, nullptr);
        EXPECT_EQ(e.x, 10);
        EXPECT_EQ(e.y, 20);
        effectOf(s)->dragFinished(&e);  // nothing to dispose
    }

    for (const Case& c : cases) {
        ShellImage answer;
        answer.key = c.key;
        answer.offset.x = c.offsetX;
        // The subclass uses id 1, with the case's answer as reference data. It is removed right
        // after dragStart so each case starts with a plain window.
        ASSERT_TRUE(
            SetWindowSubclass(c.control->getHandle(), answerShellImage, 1, reinterpret_cast<DWORD_PTR>(&answer)));
        DragSource* s = c.control == tree.get() ? treeSource.get() : tableSource.get();
        auto record = make<DNDEvent>();
        DragSourceEvent e = startEvent(record.get(), s);
        effectOf(s)->dragStart(&e);
        RemoveWindowSubclass(c.control->getHandle(), answerShellImage, 1);
        ASSERT_EQ(answer.asked, 1);
        ASSERT_NE(e.image, nullptr);
        EXPECT_EQ(e.x, c.x) << "offset " << c.offsetX;
        EXPECT_EQ(e.y, 22);
        // GetObjectType returns 0 for a handle that is no longer valid, so the effect deleted the
        // window's bitmap after copying it.
        EXPECT_EQ(GetObjectType(answer.handed), 0u);  // the window's bitmap was ours to delete
        Ref<graphics::ImageData> data = e.image->getImageData();
        EXPECT_EQ(data->width, 2);
        EXPECT_EQ(data->height, 2);
        if (c.alpha) {
            EXPECT_EQ(data->alphaData, (std::vector<uint8_t>{0x10, 0x20, 0x30, 0x40}));
        } else {
            EXPECT_TRUE(data->alphaData.empty());
            // The expected transparent pixel is the key shifted left by 8: 0x030201 gives
            // 0x03020100.
            EXPECT_EQ(data->transparentPixel, static_cast<int>(c.key << 8));
        }
        // Holding the image in its own Ref lets the test check it after dragFinished.
        Ref<graphics::Image> image = e.image;
        effectOf(s)->dragFinished(&e);
        EXPECT_TRUE(image->isDisposed());
    }
}

// The effect's image of a drag that never ran ends with the drag source at
// the latest: vetoed, without transfers, or the source disposed meanwhile.
TEST_F(DragImageTest, TheImageOfADragThatNeverRanEndsWithTheSource) {
    // Keeps the effect's image as this listener saw it at the start, then runs the case's action.
    struct Starter final : Object, DragSourceAdapter {
        std::function<void(DragSourceEvent*)> action;
        Ref<graphics::Image> image;  // the effect's, as the listener saw it
        void dragStart(DragSourceEvent* e) override {
            image = e->image;
            if (action) action(e);
        }
    };
    enum class End { DisposeControl, DisposeSource };
    struct Case {
        const char* what;
        bool transfers;
        bool veto;
        bool disposeInStart;
        End end;
    };
    // In every case the drag never runs, yet the effect's image must be disposed once the source
    // or its control goes. The case picks which one is disposed.
    const Case cases[] = {
        {"vetoed", true, true, false, End::DisposeControl},
        {"vetoed, the source disposed", true, true, false, End::DisposeSource},
        {"no transfers", false, false, false, End::DisposeControl},
        {"the source disposed in its start", true, false, true, End::DisposeControl},
    };
    for (const Case& c : cases) {
        for (bool isTree : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (isTree ? ", tree" : ", table"));
            Ref<Control> control;
            if (isTree)
                control = Tree::create(shell.get(), 0);
            else
                control = Table::create(shell.get(), 0);
            auto source = DragSource::create(control.get(), DND::OperationCopy);
            if (c.transfers) source->setTransfer({TextTransfer::getInstance()});
            auto starter = make<Starter>();
            starter->action = [&](DragSourceEvent* e) {
                if (c.veto) e->doit = false;
                if (c.disposeInStart) source->dispose();
            };
            source->addDragListener(starter.get());
            ShellImage answer;
            ASSERT_TRUE(
                SetWindowSubclass(control->getHandle(), answerShellImage, 1, reinterpret_cast<DWORD_PTR>(&answer)));
            auto detect = make<Event>();
            detect->x = 3;
            detect->y = 4;
            control->notifyListeners(KIT::DragDetect, detect);
            RemoveWindowSubclass(control->getHandle(), answerShellImage, 1);
            // The window answered, so the effect made an image before the listener ran.
            ASSERT_NE(starter->image, nullptr) << "the effect made an image";
            if (c.end == End::DisposeSource)
                source->dispose();
            else
                control->dispose();
            EXPECT_TRUE(starter->image->isDisposed());
            // After a source-only disposal the control still lives and is disposed here, so every
            // pass leaves no control behind.
            if (!control->isDisposed()) control->dispose();
        }
    }
}

TEST_F(DragImageTest, BeforeShellImagesTheFirstTenSelectedRowsMakeTheImage) {
    auto table = Table::create(shell.get(), KIT::MULTI);
    table->setBounds(0, 0, 300, 280);
    auto icon = graphics::Image::withSize(display.get(), 16, 16);
    for (int i = 0; i < 12; ++i) {
        auto row = TableItem::create(table.get(), 0);
        row->setText("row " + std::to_string(i));
        row->setImage(icon);
    }
    auto source = DragSource::create(table.get(), 0);
    // Its destructor restores the global version even when an assertion returns early.
    struct Restore {
        int version = internal::win32::OS::WIN32_VERSION;
        ~Restore() { internal::win32::OS::WIN32_VERSION = version; }
    } restore;
    // Setting version 5.0 makes the table effect draw its own image from the selected rows instead
    // of asking the window.
    internal::win32::OS::WIN32_VERSION = internal::win32::OS::makeVersion(5, 0);
    auto record = make<DNDEvent>();
    DragSourceEvent e = startEvent(record.get(), source.get());
    effectOf(source.get())->dragStart(&e);
    // With nothing selected there is no image to draw.
    EXPECT_EQ(e.image, nullptr);  // nothing selected
    table->selectAll();
    effectOf(source.get())->dragStart(&e);
    ASSERT_NE(e.image, nullptr);
    // Ten rows from the top of the first to the bottom of the tenth cell.
    const graphics::Rectangle first = table->getItem(0)->getBoundsAt(0), tenth = table->getItem(9)->getBoundsAt(0);
    // The image spans from the top of row 0 to the bottom of row 9, so only ten of the twelve
    // selected rows are drawn.
    EXPECT_EQ(e.image->getBounds().height, tenth.y + tenth.height - first.y);
    // A height above nine row heights shows that the tenth row is included.
    EXPECT_GT(e.image->getBounds().height, 9 * table->getItemHeight());
    EXPECT_EQ(e.x, 10);  // the position stays where the drag started
    Ref<graphics::Image> image = e.image;
    effectOf(source.get())->dragFinished(&e);
    EXPECT_TRUE(image->isDisposed());
}

// Shows an image for each drag and records what the drag left behind.
struct ImageStarter final : Object, DragSourceAdapter {
    Ref<graphics::Image> image;
    int ends = 0;
    void dragStart(DragSourceEvent* e) override {
        e->image = image;
        // The effect applies this move to the hot spot three pixels right of the pointer.
        e->x += 3;  // the hot spot three pixels right of the pointer
    }
    void dragFinished(DragSourceEvent*) override { ++ends; }
};

// Counts the child windows of parent whose class name is "#32770", the standard dialog class.
int childDialogs(HWND parent) {
    int n = 0;
    for (HWND w = GetWindow(parent, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
        wchar_t name[16]{};
        GetClassNameW(w, name, 16);
        // The comparison adds 1 for each match and 0 otherwise.
        n += std::wstring(name) == L"#32770";
    }
    return n;
}

// Two listeners on a tree: the effect prepares the start once, before the
// first; the second sees the hot spot applied once, and an image a listener
// sets is the one shown.
TEST_F(DragImageTest, TheEffectPreparesTheStartOnceForAllListeners) {
    auto tree = Tree::create(shell.get(), 0);
    auto source = DragSource::create(tree.get(), 0);
    struct Seen final : Object, DragSourceAdapter {
        Ref<graphics::Image> own;  // set as the drag image when not null
        std::vector<std::pair<int, int>> starts;
        std::vector<graphics::Image*> images;
        void dragStart(DragSourceEvent* e) override {
            starts.emplace_back(e->x, e->y);
            images.push_back(e->image.get());
            if (own) e->image = own;
        }
    };
    auto first = make<Seen>(), second = make<Seen>();
    first->own = graphics::Image::withSize(display.get(), 4, 4);
    source->addDragListener(first.get());
    source->addDragListener(second.get());
    ShellImage answer;
    ASSERT_TRUE(SetWindowSubclass(tree->getHandle(), answerShellImage, 1, reinterpret_cast<DWORD_PTR>(&answer)));
    auto record = make<DNDEvent>();
    record->widget = source.get();
    record->x = 10;
    record->y = 20;
    // Raises DragStart on the source directly. The listeners change the record itself, so its
    // fields show what the start ended with.
    source->notifyListeners(DND::DragStart, record);
    RemoveWindowSubclass(tree->getHandle(), answerShellImage, 1);
    // Two listeners still lead to a single request for the window's image.
    EXPECT_EQ(answer.asked, 1) << "the image is made once";
    ASSERT_EQ(first->starts.size(), 1u);
    ASSERT_EQ(second->starts.size(), 1u);
    EXPECT_EQ(first->starts[0], std::make_pair(10, 22));
    // Both listeners see y 22: the offset of 2 is applied once before the first listener, not once
    // per listener.
    EXPECT_EQ(second->starts[0], std::make_pair(10, 22)) << "the hot spot moved the start once";
    EXPECT_NE(first->images[0], nullptr) << "the effect's image came first";
    // A change the first listener makes to the image carries on to the second.
    EXPECT_EQ(second->images[0], first->own.get()) << "the first listener's image stands";
    EXPECT_EQ(record->image.get(), first->own.get());
    EXPECT_EQ(record->y, 22);
    auto end = make<DNDEvent>();
    end->widget = source.get();
    source->notifyListeners(DND::DragEnd, end);
    // DragEnd disposes only the effect's own image, never one a listener set.
    EXPECT_FALSE(first->own->isDisposed()) << "the listener's image stays its own";
    first->own->dispose();
}

// A listener may move the start anywhere, to int's limits: the hot spot
// holds there, on a plain and on a mirrored shell.
struct FarStarter final : Object, DragSourceAdapter {
    Ref<graphics::Image> image;
    int x = 0;
    int ends = 0;
    void dragStart(DragSourceEvent* e) override {
        e->image = image;
        e->x = x;
        // Both coordinates are set to the same extreme value.
        e->y = x;
    }
    void dragFinished(DragSourceEvent*) override { ++ends; }
};

TEST_F(DragImageTest, AStartMovedToIntsLimitsStillDrags) {
    for (int style : {0, KIT::RIGHT_TO_LEFT}) {
        // The start is moved to INT_MIN and to INT_MAX on a plain and a mirrored shell. The drag
        // must still end exactly once and leave no drag image active.
        for (int x : {std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
            SCOPED_TRACE(std::to_string(style) + " " + std::to_string(x));
            auto window = Shell::create(display.get(), KIT::SHELL_TRIM | style);
            window->setBounds(20, 20, 200, 150);
            window->open();
            auto canvas = Canvas::create(window.get(), 0);
            canvas->setBounds(0, 0, 100, 100);
            pump(display.get());
            auto source = DragSource::create(canvas.get(), DND::OperationCopy);
            source->setTransfer({TextTransfer::getInstance()});
            auto starter = make<FarStarter>();
            starter->image = graphics::Image::withSize(display.get(), 8, 8);
            starter->x = x;
            source->addDragListener(starter.get());
            auto detect = make<Event>();
            detect->x = 5;
            detect->y = 5;
            canvas->notifyListeners(KIT::DragDetect, detect);
            EXPECT_EQ(starter->ends, 1);
            POINT at{}, hotSpot{};
            // A null result means no image-list drag is still in progress.
            EXPECT_EQ(ImageList_GetDragImage(&at, &hotSpot), nullptr) << "the drag image ended";
            starter->image->dispose();
            window->dispose();
        }
    }
}

TEST_F(DragImageTest, ADragImageIsShownForTheDragAndNothingOfItRemains) {
    for (int style : {0, KIT::RIGHT_TO_LEFT}) {
        auto window = Shell::create(display.get(), KIT::SHELL_TRIM | style);
        window->setBounds(20, 20, 200, 150);
        window->open();
        auto canvas = Canvas::create(window.get(), 0);
        canvas->setBounds(0, 0, 100, 100);
        pump(display.get());
        auto source = DragSource::create(canvas.get(), DND::OperationCopy);
        source->setTransfer({TextTransfer::getInstance()});
        auto starter = make<ImageStarter>();
        starter->image = graphics::Image::withSize(display.get(), 8, 8);
        source->addDragListener(starter.get());
        auto detect = make<Event>();
        detect->x = 5;
        detect->y = 5;
        canvas->notifyListeners(KIT::DragDetect, detect);
        EXPECT_EQ(starter->ends, 1) << style;
        // The shell is mirrored in the RIGHT_TO_LEFT pass and plain in the other.
        EXPECT_EQ(childDialogs(window->getHandle()), 0) << style;  // a mirrored shell's cover window is gone
        POINT at{}, hotSpot{};
        EXPECT_EQ(ImageList_GetDragImage(&at, &hotSpot), nullptr) << style;  // the drag image ended
        EXPECT_FALSE(starter->image->isDisposed());  // the listener's image stays its own
        window->dispose();
    }
}

}  // namespace
