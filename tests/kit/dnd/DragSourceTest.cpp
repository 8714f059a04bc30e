// A drag source through its own OLE objects: the data it produces from its
// listeners' answers, what the drop side reports back, and the events of a
// drag run by the system's drag loop.
#include <gtest/gtest.h>

#include <windows.h>
#include <ole2.h>

#include <cstring>
#include <string>
#include <vector>

#include "PeerDataObject.h"
#include "kit/dnd/DND.h"
#include "kit/dnd/DragSource.h"
#include "kit/dnd/DragSourceEffect.h"
#include "kit/dnd/DragSourceListener.h"
#include "kit/dnd/TextTransfer.h"
#include "kit/kithelper/values.h"
#include "kit/widgets/Canvas.h"
#include "kit/widgets/WidgetTestSupport.h"
#include "support/KitErrors.h"

using namespace kit;
using namespace kit::dnd;
using namespace kit::widgets;
using namespace kit::widgets::test;
using dnd_test::ReleaseOwner;
using Text = kithelper::ArrayWrapperT<char>;

namespace {

struct Recorder final : Object, DragSourceListener {
    std::vector<int> types;
    std::string answer;           // data given at DragSetData; empty: none
    bool veto = false;
    DWORD performed = 0;          // reported by the "drop side" while the drag runs
    int endDetail = -1;
    bool endDoit = true;
    DragSource* source = nullptr;
    void dragStart(DragSourceEvent* e) override {
        types.push_back(DND::DragStart);
        if (veto) e->doit = false;
        if (performed) report(source, performed);
    }
    void dragSetData(DragSourceEvent* e) override {
        types.push_back(DND::DragSetData);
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
        m.hGlobal = GlobalAlloc(GMEM_FIXED, sizeof effect);
        std::memcpy(m.hGlobal, &effect, sizeof effect);
        return s->dataObject()->SetData(&f, &m, TRUE);
    }
};

struct DragSourceTest : WidgetFixture {
    void SetUp() override {
        WidgetFixture::SetUp();
        canvas = Canvas::create(shell.get(), 0);
        recorder = make<Recorder>();
        source = DragSource::create(canvas.get(), DND::OperationCopy | DND::OperationMove);
        source->setTransfer({TextTransfer::getInstance()});
        source->addDragListener(recorder.get());
        recorder->source = source.get();
    }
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
    EXPECT_EQ(data->GetData(&unicode, &m), DV_E_FORMATETC);  // no answer: refused, nothing thrown
    recorder->answer = "dragged";
    ASSERT_EQ(data->GetData(&unicode, &m), S_OK);
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(GlobalLock(m.hGlobal))), L"dragged");
    GlobalUnlock(m.hGlobal);
    ReleaseStgMedium(&m);
    EXPECT_EQ(recorder->types, (std::vector<int>{DND::DragSetData, DND::DragSetData}));

    IEnumFORMATETC* e = nullptr;
    EXPECT_EQ(data->EnumFormatEtc(DATADIR_SET, &e), E_NOTIMPL);
    ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, &e), S_OK);
    FORMATETC f[3]{};
    ULONG fetched = 0;
    EXPECT_EQ(e->Next(3, f, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 2u);  // the text formats only
    e->Release();
    EXPECT_EQ(data->GetDataHere(&unicode, &m), E_NOTIMPL);
}

TEST_F(DragSourceTest, TheDropSideReportsThroughSetDataAndForeignMediaAreOnlyReleased) {
    IDropSource* drop = source->dropSource();
    EXPECT_EQ(drop->QueryContinueDrag(TRUE, MK_LBUTTON), DRAGDROP_S_CANCEL);
    EXPECT_EQ(drop->QueryContinueDrag(FALSE, 0), DRAGDROP_S_DROP);
    EXPECT_EQ(drop->QueryContinueDrag(FALSE, MK_LBUTTON), S_OK);
    EXPECT_EQ(drop->GiveFeedback(DROPEFFECT_COPY), DRAGDROP_S_USEDEFAULTCURSORS);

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
    EXPECT_EQ(source->dataObject()->SetData(nullptr, &m, TRUE), E_INVALIDARG);
}

TEST_F(DragSourceTest, ADragEndsWithTheOperationTheDropSideReported) {
    struct Case { DWORD performed; int detail; };
    // The drag loop ends at once here (no button is held), answering no effect.
    const Case cases[] = {
        {DROPEFFECT_MOVE, DND::OperationTargetMove},
        {DROPEFFECT_COPY, DND::OperationCopy},
        {0, DND::OperationNone},
    };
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
    EXPECT_EQ(recorder->types, std::vector<int>{DND::DragStart});
    recorder->veto = false;
    recorder->types.clear();
    source->setTransfer({});
    dragFromControl();
    EXPECT_EQ(recorder->types, std::vector<int>{DND::DragStart});
}

TEST_F(DragSourceTest, OneDragSourcePerControl) {
    kit_test::Outcome o = kit_test::raised([&] { (void)DragSource::create(canvas.get(), 0); });
    EXPECT_EQ(o.kind, kit_test::Raised::Error);
    EXPECT_EQ(o.message, "Cannot initialize Drag");
    source->dispose();
    EXPECT_EQ(source->dataObject(), nullptr);
    auto again = DragSource::create(canvas.get(), 0);
    EXPECT_EQ(again->getStyle(), DND::OperationMove);
    canvas->dispose();
    EXPECT_TRUE(again->isDisposed());
}

// An effect that answers the data before the listener: the listener sees its answer.
struct AnsweringEffect final : DragSourceEffect {
    using DragSourceEffect::DragSourceEffect;
    void dragSetData(DragSourceEvent* e) override { e->data = make<Text>("from the effect"); }
};

TEST_F(DragSourceTest, TheEffectRunsBeforeTheListener) {
    source->setDragSourceEffect(make<AnsweringEffect>(canvas.get()));
    FORMATETC unicode{CF_UNICODETEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM m{};
    ASSERT_EQ(source->dataObject()->GetData(&unicode, &m), S_OK);  // the listener gives no answer of its own
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(GlobalLock(m.hGlobal))), L"from the effect");
    GlobalUnlock(m.hGlobal);
    ReleaseStgMedium(&m);
    EXPECT_EQ(kit_test::errorCode([] { AnsweringEffect none(nullptr); }), KIT::ERROR_ARGUMENT_NULL);
}

}  // namespace
