/*
 * Makes a control a drag source and stores a strong reference to itself in the control's keyed
 * data. It builds an IDropSource object and an IDataObject object, both forwarding to it, and
 * listens for the control's Dispose and DragDetect events. On DragDetect, drag sends DragStart,
 * may show the listener's image through an image list, runs DoDragDrop and then sends DragEnd.
 * DragEnd's operation can be overridden by the "Performed DropEffect" the drop side wrote through
 * setData. Data requests ask the DragSetData listeners for data and convert it with the first
 * transfer that supports the format. When disposed, the COM objects are detached, so later OLE
 * calls get E_UNEXPECTED.
 */
#include "kit/dnd/DragSource.h"

#include <algorithm>
#include <limits>

#include "kit/kithelper/Scopes.h"
#include "kit/KIT.h"
#include "kit/dnd/DND.h"
#include "kit/dnd/DNDListener.h"
#include "kit/dnd/DragSourceEffect.h"
#include "kit/dnd/DragSourceListener.h"
#include "kit/dnd/NullIid.h"
#include "kit/dnd/OleEnumFORMATETC.h"
#include "kit/dnd/TableDragSourceEffect.h"
#include "kit/dnd/TreeDragSourceEffect.h"
#include "kit/widgets/ImageList.h"
#include "kit/internal/win32/Handles.h"
#include "kit/kithelper/values.h"
#include "kit/widgets/Control.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Listener.h"
#include "kit/widgets/Shell.h"
#include "kit/widgets/Table.h"
#include "kit/widgets/Tree.h"
#include "kit/internal/win32/Com.h"

namespace kit::dnd {

using internal::win32::GlobalLockGuard;
using kit::internal::win32::ComRef;
using kit::internal::win32::Implements;
using kit::internal::win32::isIid;
using widgets::Listener;

namespace {
// A hot spot coordinate worked out in 64 bits, held to int's range.
int hotSpotCoordinate(long long value) {
    return static_cast<int>(
        std::clamp<long long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Once the drag source is gone (OLE may still hold these) every call is refused.
template <typename F>
HRESULT guarded(DragSource* source, F&& call) {
    // Anything thrown by listeners or transfers is caught here and turned into E_UNEXPECTED rather
    // than escaping into OLE.
    try {
        if (source) return call();
    } catch (...) {
    }
    return E_UNEXPECTED;
}
}  // namespace

namespace {
// Both objects answer for each other while their drag source lives, so that
// either can be reached from the other; once cut off each answers for itself.
template <typename Face>
HRESULT queryFace(Face& face, DragSource* source, REFIID iid, void** out) {
    // A null output pointer or null IID is refused before any lookup.
    if (!out || isNullIid(iid)) return E_INVALIDARG;
    // While attached, the source answers, so asking the drop-source object for IDataObject yields
    // the data object.
    if (source) return source->queryInterface(iid, out);
    // Once detached, the base Implements lookup answers for this object alone.
    return face.Implements<typename Face::Interface>::QueryInterface(iid, out);
}
}  // namespace

class DragSourceDropSource final : public Implements<IDropSource> {
public:
    using Interface = IDropSource;
    explicit DragSourceDropSource(DragSource* s) : Implements(IID_IDropSource), source_(s) {}
    void detach() { source_ = nullptr; }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        return queryFace(*this, source_, iid, out);
    }
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override {
        return guarded(source_, [&] { return source_->queryContinueDrag(escape, keys); });
    }
    // OLE always draws its default cursors; no feedback reaches the source.
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

private:
    DragSource* source_;
};

class DragSourceData final : public Implements<IDataObject> {
public:
    using Interface = IDataObject;
    explicit DragSourceData(DragSource* s) : Implements(IID_IDataObject), source_(s) {}
    void detach() { source_ = nullptr; }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        return queryFace(*this, source_, iid, out);
    }
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* f, STGMEDIUM* m) override {
        return guarded(source_, [&] { return source_->getData(f, m); });
    }
    // Only GetData is supported for reading; filling a caller's medium is not.
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* f) override {
        return guarded(source_, [&] { return source_->queryGetData(f); });
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC* f, STGMEDIUM* m, BOOL release) override {
        // With no source left, the medium is still released when the caller passed its ownership.
        if (!source_) {
            // Still take over a medium we were handed to release.
            if (m && release) ReleaseStgMedium(m);
            return E_UNEXPECTED;
        }
        return guarded(source_, [&] { return source_->setData(f, m, release); });
    }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override {
        return guarded(source_, [&] { return source_->enumFormatEtc(direction, out); });
    }
    // Advise sinks are not supported.
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

private:
    DragSource* source_;
};

namespace {
// Cuts one of our COM objects off from this source and drops our reference:
// OLE may hold it longer, and it then refuses every call.
template <typename T>
void letGo(ComRef<T>& object) {
    if (!object) return;
    // Detached first, so an object OLE still holds finds no source on later calls.
    object->detach();
    object.reset();
}
}  // namespace

int DragSource::performedDropEffectFormat() {
    // The format is registered once, on the first call, and the id is reused after that.
    static const int id = Transfer::registerFormat("Performed DropEffect");
    return id;
}

Ref<DragSource> DragSource::create(widgets::Control* control, int style) {
    // hookControl runs only once the new source is held by a Ref, since it hands out strong and
    // weak references to it.
    Ref<DragSource> source(new DragSource(control, style));
    source->hookControl();
    return source;
}

// A style of 0 becomes DND::OperationMove.
DragSource::DragSource(widgets::Control* control, int style)
    : Widget(control, style == 0 ? DND::OperationMove : style), control_(control) {}

// Covers a source destroyed without onDispose having detached its COM objects.
DragSource::~DragSource() {
    letGo(dropSource_);
    letGo(data_);
}

void DragSource::hookControl() {
    // A second drag source for the same control is refused before anything changes.
    if (control_->getKeyedData(DND::DragSourceKey)) DND::error(DND::ErrorCannotInitDrag);
    // This entry keeps the source alive and makes later create calls for the control fail.
    control_->setKeyedData(DND::DragSourceKey, Ref<Object>(this));
    // adopt takes over each new object's first reference.
    dropSource_ = ComRef<DragSourceDropSource>::adopt(new DragSourceDropSource(this));
    data_ = ComRef<DragSourceData>::adopt(new DragSourceData(this));
    // Weak: a listener told before this one may dispose the shell, and the
    // control's keyed data let go of the source.
    auto listener = Listener::dgListener([self = WeakRef<DragSource>(this)](widgets::Event* e) {
        Ref<DragSource> source = self.lock();
        if (!source || source->isDisposed()) return;
        if (e->type == KIT::Dispose)
            source->dispose();
        else if (e->type == KIT::DragDetect)
            source->drag(e);
    });
    controlListener_ = listener;
    control_->addListener(KIT::Dispose, listener.get());
    control_->addListener(KIT::DragDetect, listener.get());
    // The source's own Dispose runs onDispose.
    addListener(KIT::Dispose, Listener::dgListener([this](widgets::Event*) { onDispose(); }).get());
    // Effect order: one stored under "DEFAULT_DRAG_SOURCE_EFFECT", else a tree effect, else a
    // table effect, else none.
    if (auto* chosen = dynamic_cast<DragSourceEffect*>(control_->getKeyedData("DEFAULT_DRAG_SOURCE_EFFECT").get()))
        effect_ = Ref<DragSourceEffect>(chosen);
    else if (auto* tree = dynamic_cast<widgets::Tree*>(control_))
        effect_ = make<TreeDragSourceEffect>(tree);
    else if (auto* table = dynamic_cast<widgets::Table*>(control_))
        effect_ = make<TableDragSourceEffect>(table);
}

void DragSource::setDragSourceEffect(Ref<DragSourceEffect> effect) {
    // The old effect's unfinished drag image is ended before the effect is replaced.
    letGoOfEffect();
    effect_ = std::move(effect);
}

// The image the effect made for a drag that never ended goes with it.
void DragSource::letGoOfEffect() {
    // Only item effects hold a drag image to end.
    if (auto* items = dynamic_cast<ItemDragSourceEffect*>(effect_.get())) items->endDragImage();
}

IDropSource* DragSource::dropSource() const { return dropSource_ ? dropSource_->comPtr() : nullptr; }
IDataObject* DragSource::dataObject() const { return data_ ? data_->comPtr() : nullptr; }

void DragSource::addDragListener(DragSourceListener* listener) {
    checkWidget();
    if (!listener) DND::error(KIT::ERROR_ARGUMENT_NULL);
    // Each call makes a new wrapper for all three event types, so adding a listener twice makes it
    // run twice.
    auto wrapper = make<DNDListener>(listener);
    wrapper->owner = this;
    for (EventType type : {DND::DragStart, DND::DragSetData, DND::DragEnd}) addListener(type, wrapper.get());
}

void DragSource::removeDragListener(DragSourceListener* listener) {
    if (!listener) DND::error(KIT::ERROR_ARGUMENT_NULL);
    removeTypedListeners(listener, {DND::DragStart, DND::DragSetData, DND::DragEnd});
}

std::vector<DragSourceListener*> DragSource::getDragListeners() const {
    std::vector<DragSourceListener*> out;
    // Every wrapper is registered for DragStart, so scanning that type alone finds each listener;
    // other listener kinds are skipped.
    for (Listener* l : getListeners(DND::DragStart))
        if (auto* w = dynamic_cast<DNDListener*>(l))
            if (auto* d = dynamic_cast<DragSourceListener*>(w->getEventListener())) out.push_back(d);
    return out;
}

void DragSource::drag(widgets::Event* dragDetect) {
    const auto alive = keepAlive(this);  // a listener may dispose us during the drag
    auto start = make<DNDEvent>();
    start->widget = this;
    start->x = dragDetect->x;
    start->y = dragDetect->y;
    start->time = static_cast<int>(GetMessageTime());
    start->doit = true;
    notifyListeners(DND::DragStart, start);
    // A veto, or having no transfers, ends the drag silently: no DragEnd is sent.
    if (!start->doit || transfers_.empty()) return;

    widgets::Display* display = getDisplay();
    // Queued work keeps running inside the modal drag loop.
    Ref<Object> idleBefore = display->getKeyedData(widgets::Display::RUN_MESSAGES_IN_IDLE_KEY);
    // The display's previous setting is restored when the drag ends.
    display->setKeyedData(widgets::Display::RUN_MESSAGES_IN_IDLE_KEY, make<kithelper::Boolean>(true));
    DWORD effect = DROPEFFECT_NONE;
    HRESULT result = DRAGDROP_S_CANCEL;
    {
        // Declared before restore, so the list is still alive when restore hides the image and
        // disposes it.
        Ref<widgets::ImageList> images;  // outlives the drag image shown from it
        // Runs whether DoDragDrop returns or throws: hide the image, dispose its list, restore the
        // idle setting.
        kithelper::OnExit restore([&] {
            hideDragImage();
            if (images) images->dispose();
            display->setKeyedData(widgets::Display::RUN_MESSAGES_IN_IDLE_KEY, idleBefore);
        });
        // An image list is built only when a DragStart listener supplied an image.
        if (start->image) {
            images = make<widgets::ImageList>(0);
            images->add(start->image.get());
            showDragImage(dragDetect, start.get(), images->getHandle());
        }
        // The operations offered to the drop side come from the style.
        result = DoDragDrop(data_->comPtr(), dropSource_->comPtr(), DND::toDropEffect(getStyle()), &effect);
    }
    // A source disposed during the drag sends no DragEnd.
    if (isDisposed()) return;

    int operation = DND::fromDropEffect(effect);
    // The drop side's own report wins; a move it completed itself is told apart.
    if (performedOperation_ == DND::OperationMove) {
        operation = (operation == DND::OperationNone || operation == DND::OperationCopy) ? DND::OperationTargetMove
                                                                                         : DND::OperationMove;
    } else if (performedOperation_ != 0) {
        operation = performedOperation_;
    }
    auto end = make<DNDEvent>();
    end->widget = this;
    end->time = static_cast<int>(GetMessageTime());
    // doit is true only when the loop ended in a drop.
    end->doit = result == DRAGDROP_S_DROP;
    end->detail = operation;
    // Cleared before the listeners run, so a later drag does not inherit this report.
    performedOperation_ = 0;
    notifyListeners(DND::DragEnd, end);
}

void DragSource::showDragImage(widgets::Event* dragDetect, DNDEvent* start, HIMAGELIST list) {
    widgets::Shell* shell = control_->getShell();
    dragImageShell_ = Ref<widgets::Shell>(shell);
    // Listeners may move the start anywhere: the hot spot is worked out in
    // 64 bits and held to what the image list takes.
    long long offsetX = static_cast<long long>(start->x) - dragDetect->x;
    const long long offsetY = static_cast<long long>(start->y) - dragDetect->y;
    dragImageWindow_ = shell->getHandle();
    if (shell->getStyle() & KIT::RIGHT_TO_LEFT) {
        // A mirrored shell would draw the image mirrored: draw over a plain
        // transparent child instead, with the hot spot mirrored to match.
        int width = 0, height = 0;
        ImageList_GetIconSize(list, &width, &height);
        // Mirrored hot spot: for a 32-wide image, an x offset of 5 becomes 27.
        offsetX = width - offsetX;
        RECT client{};
        GetClientRect(shell->getHandle(), &client);
        // A transparent child of the system dialog class covers the shell's client area and does
        // not inherit its mirrored layout.
        dragImageWindow_ =
            CreateWindowExW(WS_EX_TRANSPARENT | WS_EX_NOINHERITLAYOUT, L"#32770", nullptr, WS_CHILD | WS_CLIPSIBLINGS,
                            0, 0, client.right - client.left, client.bottom - client.top, shell->getHandle(), nullptr,
                            GetModuleHandleW(nullptr), nullptr);
        // If the child cannot be made, the image is drawn over the shell itself and nothing is
        // marked for destruction.
        ownsDragImageWindow_ = dragImageWindow_ != nullptr;
        if (!dragImageWindow_)
            dragImageWindow_ = shell->getHandle();
        else
            ShowWindow(dragImageWindow_, SW_SHOW);
    }
    ImageList_BeginDrag(list, 0, hotSpotCoordinate(offsetX), hotSpotCoordinate(offsetY));
    // Pending paints finish before the drag locks the window.
    RedrawWindow(shell->getHandle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    POINT point{dragDetect->x, dragDetect->y};
    // The detect point goes from control coordinates to the screen, then relative to the drag
    // window's top-left corner.
    MapWindowPoints(control_->getHandle(), nullptr, &point, 1);
    RECT window{};
    GetWindowRect(dragImageWindow_, &window);
    ImageList_DragEnter(dragImageWindow_, point.x - window.left, point.y - window.top);
}

void DragSource::hideDragImage() {
    // With no image showing there is nothing to hide.
    if (!dragImageWindow_) return;
    ImageList_DragLeave(dragImageWindow_);
    ImageList_EndDrag();
    // Only a window made in showDragImage is destroyed.
    if (ownsDragImageWindow_) DestroyWindow(dragImageWindow_);
    ownsDragImageWindow_ = false;
    dragImageWindow_ = nullptr;
    dragImageShell_ = nullptr;
}

HRESULT DragSource::queryContinueDrag(BOOL escapePressed, DWORD keyState) {
    // Disposing the shell during the drag cancels it.
    if (dragImageShell_ && dragImageShell_->isDisposed()) return DRAGDROP_S_CANCEL;
    if (escapePressed) {
        // The image is hidden at once here; hideDragImage ends it after the loop.
        if (dragImageWindow_) ImageList_DragLeave(dragImageWindow_);
        return DRAGDROP_S_CANCEL;
    }
    // Once every mouse button is up, the drag drops.
    if (!(keyState & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON))) {
        if (dragImageWindow_) ImageList_DragLeave(dragImageWindow_);
        return DRAGDROP_S_DROP;
    }
    if (dragImageWindow_) {
        POINT cursor{};
        GetCursorPos(&cursor);
        RECT window{};
        GetWindowRect(dragImageWindow_, &window);
        // The image follows the cursor, in coordinates of the window it is drawn over.
        ImageList_DragMove(cursor.x - window.left, cursor.y - window.top);
    }
    return S_OK;
}

HRESULT DragSource::queryInterface(REFIID iid, void** out) {
    IUnknown* face = nullptr;
    // IUnknown gets the drop-source object, so both objects report one identity.
    if (isIid(&iid, IID_IUnknown) || isIid(&iid, IID_IDropSource))
        face = dropSource_->comPtr();
    else if (isIid(&iid, IID_IDataObject))
        face = data_->comPtr();
    *out = face;
    // On failure the output is already null.
    if (!face) return E_NOINTERFACE;
    face->AddRef();
    return S_OK;
}

HRESULT DragSource::queryGetData(FORMATETC* format) {
    // With no transfers every format fails, even a null one.
    if (transfers_.empty()) return E_FAIL;
    if (!format) return E_INVALIDARG;
    Ref<TransferData> td = TransferData::fromFormatEtc(*format);
    // Iterates over a copy, since transfer code may replace the list.
    for (const Ref<Transfer>& t : std::vector<Ref<Transfer>>(transfers_))
        if (t && t->supportsType(td.get())) return S_OK;
    return DV_E_FORMATETC;
}

HRESULT DragSource::getData(FORMATETC* format, STGMEDIUM* medium) {
    if (!format || !medium) return E_INVALIDARG;
    if (queryGetData(format) != S_OK) return DV_E_FORMATETC;
    Ref<TransferData> td = TransferData::fromFormatEtc(*format);
    // Preset to failure, so a transfer that never sets a result counts as failed.
    td->result = E_FAIL;
    auto event = make<DNDEvent>();
    event->widget = this;
    event->time = static_cast<int>(GetMessageTime());
    event->dataType = td;
    notifyListeners(DND::DragSetData, event);
    // A copy: a transfer runs code that may give us other transfers.
    for (const Ref<Transfer>& t : std::vector<Ref<Transfer>>(transfers_)) {
        // Only the first transfer supporting the format is used.
        if (!t || !t->supportsType(td.get())) continue;
        // Data a listener left unset or unsuitable is refused, not raised into OLE.
        if (!t->isValidObject(event->data.get())) return DV_E_FORMATETC;
        t->toMedium(event->data.get(), *td);
        if (td->result != S_OK) return td->result;
        *medium = td->medium.release();
        return S_OK;
    }
    return DV_E_FORMATETC;
}

HRESULT DragSource::setData(FORMATETC* format, STGMEDIUM* medium, BOOL release) {
    if (!format || !medium) return E_INVALIDARG;
    // Only an HGLOBAL "Performed DropEffect" is read; other formats are accepted and dropped with
    // S_OK.
    if (format->cfFormat == performedDropEffectFormat() && medium->tymed == TYMED_HGLOBAL) {
        // The effect is read only from a block that holds a whole 32-bit value.
        GlobalLockGuard<const DWORD> lock(medium->hGlobal);
        if (lock && GlobalSize(medium->hGlobal) >= sizeof(DWORD))
            performedOperation_ = DND::fromDropEffect(*lock.get());
    }
    // The medium is released whatever its format when the caller passed its ownership.
    if (release) ReleaseStgMedium(medium);
    return S_OK;
}

HRESULT DragSource::enumFormatEtc(DWORD direction, IEnumFORMATETC** out) {
    // Only the formats that can be read are listed.
    if (direction == DATADIR_SET) return E_NOTIMPL;
    if (!out) return E_INVALIDARG;
    std::vector<FORMATETC> formats;
    for (const Ref<Transfer>& t : std::vector<Ref<Transfer>>(transfers_))
        if (t)
            for (const Ref<TransferData>& td : t->supportedTypes()) formats.push_back(td->formatEtc);
    *out = OleEnumFORMATETC::create(std::move(formats))->comPtr();
    return S_OK;
}

void DragSource::onDispose() {
    // A second dispose returns here, since control_ is already null.
    if (!control_) return;
    const auto alive = keepAlive(this);  // the control's keyed data may hold the last reference
    // The listeners are removed only from a control that is still alive.
    if (controlListener_ && !control_->isDisposed()) {
        auto* l = dynamic_cast<Listener*>(controlListener_.get());
        control_->removeListener(KIT::Dispose, l);
        control_->removeListener(KIT::DragDetect, l);
    }
    controlListener_ = nullptr;
    // control_ is cleared first, so re-entering onDispose stops early.
    widgets::Control* control = std::exchange(control_, nullptr);
    // Clearing this entry may drop the last outside reference, which is why keepAlive is taken
    // above.
    if (!control->isDisposed()) control->setKeyedData(DND::DragSourceKey, nullptr);
    transfers_.clear();
    letGoOfEffect();
    letGo(dropSource_);
    letGo(data_);
}

}  // namespace kit::dnd
