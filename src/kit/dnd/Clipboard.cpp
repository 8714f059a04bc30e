/*
 * Puts data on the OLE clipboard and reads it back, retrying while another program holds the
 * clipboard open. Writing checks the object and transfer pairs, stores them in a
 * ClipboardDataObject and hands that to OLE; a pair converts only when some program asks GetData
 * for one of its formats. Reading takes the system's data object and converts the first of the
 * transfer's formats it offers. Public calls first check that the display is alive and that the
 * caller is on its thread; dispose flushes, so the data stays on the clipboard after this object
 * is gone.
 */
#include "kit/dnd/Clipboard.h"

#include <cstring>

#include "kit/KIT.h"
#include "kit/dnd/DND.h"
#include "kit/dnd/NullIid.h"
#include "kit/dnd/OleEnumFORMATETC.h"
#include "kit/internal/win32/Handles.h"
#include "kit/internal/win32/OS.h"
#include "kit/widgets/Display.h"

namespace kit::dnd {

using internal::win32::OS;
using internal::win32::UniqueGlobal;
using kit::internal::win32::ComRef;
using kit::internal::win32::Implements;

namespace {

// Another program may hold the clipboard open for a moment.
constexpr int kBusyRetries = 10;
// Ten retries 50 ms apart add up to about half a second of waiting before a call gives up.
constexpr DWORD kBusyPauseMs = 50;

// Makes one call plus up to `retries` more while the result is not S_OK; with 0 retries it calls
// once. The last HRESULT is returned.
template <typename F>
HRESULT withBusyRetries(int retries, F&& call) {
    HRESULT hr = call();
    for (int i = 0; hr != S_OK && i < retries; ++i) {
        Sleep(kBusyPauseMs);
        MSG msg;
        // Serve pending sent messages: the holder may be waiting on us.
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_NOYIELD);
        hr = call();
    }
    return hr;
}

}  // namespace

// The IDataObject served to OLE. It owns the contents, so it keeps serving
// them for as long as OLE holds it, also after its clipboard is gone.
class ClipboardDataObject final : public Implements<IDataObject> {
public:
    explicit ClipboardDataObject(int preferredDropEffectFormat)
        : Implements(IID_IDataObject), preferredDropEffectFormat_(preferredDropEffectFormat) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out || isNullIid(iid)) return E_INVALIDARG;
        return Implements::QueryInterface(iid, out);
    }

    // Paired by index; setContentsFor has already made both the same length with no null entries.
    void setContents(std::vector<Ref<Object>> objects, std::vector<Ref<Transfer>> transfers) {
        contents_ = std::move(objects);
        transfers_ = std::move(transfers);
    }

    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
        if (!format || !medium) return E_INVALIDARG;
        try {
            // Also covers a data object with no contents, so the loop below never runs over empty
            // vectors by mistake.
            if (QueryGetData(format) != S_OK) return DV_E_FORMATETC;
            Ref<TransferData> td = TransferData::fromFormatEtc(*format);
            td->result = E_FAIL;
            // This format is answered here with a fixed DWORD and never goes through a transfer.
            if (td->formatId == preferredDropEffectFormat_) {
                // Pasting programs learn that the data was copied, not cut.
                const DWORD effect = DROPEFFECT_COPY;
                UniqueGlobal block(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, sizeof effect));
                // The UniqueGlobal frees the block on any early exit; release hands it to the
                // medium only on success.
                if (!block) return E_OUTOFMEMORY;
                std::memcpy(block.get(), &effect, sizeof effect);
                *medium = STGMEDIUM{};
                medium->tymed = TYMED_HGLOBAL;
                medium->hGlobal = block.release();
                return S_OK;
            }
            // Copies: a conversion may run code that puts other data here.
            const std::vector<Ref<Transfer>> transfers = transfers_;
            const std::vector<Ref<Object>> contents = contents_;
            // The first transfer that supports the type answers, even if its conversion fails.
            // With text supported by both A and B and A failing, A's code is returned and B is not
            // tried.
            for (size_t i = 0; i < transfers.size(); ++i) {
                if (!transfers[i]->supportsType(td.get())) continue;
                transfers[i]->toMedium(contents[i].get(), *td);
                // A failed conversion answers its code with an empty medium.
                *medium = td->result == S_OK ? td->medium.release() : STGMEDIUM{};
                return td->result;
            }
            return DV_E_FORMATETC;
        } catch (...) {
            // Exceptions such as DND::error's must not cross the COM boundary, so every one
            // becomes an HRESULT.
            return E_UNEXPECTED;
        }
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
        // An empty data object refuses every format, the drop-effect one included.
        if (transfers_.empty()) return E_FAIL;
        if (!format) return E_INVALIDARG;
        try {
            Ref<TransferData> td = TransferData::fromFormatEtc(*format);
            if (td->formatId == preferredDropEffectFormat_) return S_OK;
            // Iterates a copy, as GetData does, so a supportsType call that sets new contents does
            // not disturb the loop.
            for (const Ref<Transfer>& t : std::vector<Ref<Transfer>>(transfers_))
                if (t->supportsType(td.get())) return S_OK;
            return DV_E_FORMATETC;
        } catch (...) {
            return E_UNEXPECTED;
        }
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override {
        // Only DATADIR_SET is refused; any other direction is answered as a read.
        if (direction == DATADIR_SET) return E_NOTIMPL;
        if (!out) return E_INVALIDARG;
        try {
            std::vector<FORMATETC> formats;
            for (const Ref<Transfer>& t : std::vector<Ref<Transfer>>(transfers_))
                for (const Ref<TransferData>& td : t->supportedTypes()) formats.push_back(td->formatEtc);
            // The drop-effect format is listed last, after every transfer's formats.
            formats.push_back(TransferData::forFormat(preferredDropEffectFormat_)->formatEtc);
            *out = OleEnumFORMATETC::create(std::move(formats))->comPtr();
            return S_OK;
        } catch (...) {
            *out = nullptr;
            // Any exception while building the list is reported as out of memory, with the out
            // pointer cleared.
            return E_OUTOFMEMORY;
        }
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

private:
    int preferredDropEffectFormat_;
    std::vector<Ref<Object>> contents_;
    std::vector<Ref<Transfer>> transfers_;
};

Clipboard::Clipboard(Ref<widgets::Display> display) {
    if (!display) display = widgets::Display::getCurrent();
    if (!display) display = widgets::Display::getDefault();
    // A display that is gone has no thread to check against.
    if (display->isDisposed()) DND::error(KIT::ERROR_DEVICE_DISPOSED);
    if (!display->isValidThread()) DND::error(KIT::ERROR_INVALID_THREAD_ACCESS);
    display_ = std::move(display);
    preferredDropEffectFormat_ = Transfer::registerFormat("Preferred DropEffect");
    // adopt takes the new object's first reference, which is the one face_ owns.
    face_ = ComRef<ClipboardDataObject>::adopt(new ClipboardDataObject(preferredDropEffectFormat_));
}

Clipboard::~Clipboard() = default;  // here, where the data object's class is complete

IDataObject* Clipboard::dataObject() const { return face_ ? face_->comPtr() : nullptr; }

void Clipboard::checkAccess() const {
    // A null display means this clipboard was disposed.
    if (!display_) DND::error(KIT::ERROR_WIDGET_DISPOSED);
    if (!display_->isValidThread()) DND::error(KIT::ERROR_INVALID_THREAD_ACCESS);
    if (display_->isDisposed()) DND::error(KIT::ERROR_WIDGET_DISPOSED);
}

void Clipboard::setContents(const std::vector<Ref<Object>>& objects, const std::vector<Ref<Transfer>>& transfers) {
    setContentsFor(objects, transfers, DND::SystemClipboard);
}

void Clipboard::setContentsFor(const std::vector<Ref<Object>>& objects, const std::vector<Ref<Transfer>>& transfers,
                               int clipboards) {
    checkAccess();
    // The arguments are checked before the selector, so bad input raises even when the system
    // clipboard is not selected.
    if (objects.empty() || objects.size() != transfers.size()) DND::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    for (size_t i = 0; i < objects.size(); ++i)
        if (!objects[i] || !transfers[i] || !transfers[i]->isValidObject(objects[i].get()))
            DND::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    if (!(clipboards & DND::SystemClipboard)) return;
    // The data object takes the new pairs before OLE is asked; if OLE keeps refusing, they stay
    // there while the error is raised.
    face_->setContents(objects, transfers);
    HRESULT hr = withBusyRetries(kBusyRetries, [&] { return OleSetClipboard(face_->comPtr()); });
    if (hr != S_OK) DND::error(DND::ErrorCannotSetClipboard);
}

ComRef<IDataObject> Clipboard::systemDataObject(int retries) {
    ComRef<IDataObject> data;
    HRESULT hr = withBusyRetries(retries, [&] { return OleGetClipboard(data.put()); });
    if (hr != S_OK) data.reset();
    return data;
}

Ref<Object> Clipboard::getContents(const Ref<Transfer>& transfer) {
    return getContentsFor(transfer, DND::SystemClipboard);
}

Ref<Object> Clipboard::getContentsFor(const Ref<Transfer>& transfer, int clipboards) {
    checkAccess();
    if (!transfer) DND::error(KIT::ERROR_ARGUMENT_NULL);
    if (!(clipboards & DND::SystemClipboard)) return nullptr;
    ComRef<IDataObject> data = systemDataObject(kBusyRetries);
    if (!data) return nullptr;
    // The transfer's own order of types decides which format wins when the clipboard offers
    // several.
    for (const Ref<TransferData>& td : transfer->supportedTypes()) {
        if (data->QueryGetData(&td->formatEtc) != S_OK) continue;
        // Borrowed: `data` keeps the object alive until fromMedium has returned.
        td->dataObject = data.get();
        return transfer->fromMedium(*td);
    }
    return nullptr;
}

void Clipboard::clearContents() { clearContentsFor(DND::SystemClipboard); }

void Clipboard::clearContentsFor(int clipboards) {
    checkAccess();
    // Only data this clipboard put there is cleared; another program's data is left alone.
    if ((clipboards & DND::SystemClipboard) && OleIsCurrentClipboard(face_->comPtr()) == S_OK) OleSetClipboard(nullptr);
}

std::vector<FORMATETC> Clipboard::enumAvailableFormats() {
    std::vector<FORMATETC> formats;
    // No retries here: a busy clipboard gives an empty list at once.
    ComRef<IDataObject> data = systemDataObject(0);
    if (!data) return formats;
    ComRef<IEnumFORMATETC> e;
    if (data->EnumFormatEtc(DATADIR_GET, e.put()) != S_OK || !e) return formats;
    // The enumerator keeps what it needs, so the data object can be released before the formats
    // are read.
    data.reset();
    return readFormats(e.get());
}

std::vector<Ref<TransferData>> Clipboard::getAvailableTypes() { return getAvailableTypesFor(DND::SystemClipboard); }

std::vector<Ref<TransferData>> Clipboard::getAvailableTypesFor(int clipboards) {
    checkAccess();
    std::vector<Ref<TransferData>> types;
    if (!(clipboards & DND::SystemClipboard)) return types;
    for (const FORMATETC& f : enumAvailableFormats()) types.push_back(TransferData::fromFormatEtc(f));
    return types;
}

std::vector<std::string> Clipboard::getAvailableTypeNames() {
    checkAccess();
    // Indexed by format id minus one, for ids 1 to 17, e.g. 13 gives "CF_UNICODETEXT".
    static const char* const kStandard[] = {
        "CF_TEXT",        "CF_BITMAP",      "CF_METAFILEPICT", "CF_SYLK",    "CF_DIF",  "CF_TIFF",
        "CF_OEMTEXT",     "CF_DIB",         "CF_PALETTE",      "CF_PENDATA", "CF_RIFF", "CF_WAVE",
        "CF_UNICODETEXT", "CF_ENHMETAFILE", "CF_HDROP",        "CF_LOCALE",  "CF_MAX"};
    std::vector<std::string> names;
    for (const FORMATETC& f : enumAvailableFormats()) {
        wchar_t buffer[128] = {};
        // Only registered formats have a name; a predefined format returns 0 and falls back to the
        // table, and any other id to "UNKNOWN".
        int n = GetClipboardFormatNameW(f.cfFormat, buffer, static_cast<int>(std::size(buffer)));
        if (n > 0) {
            names.push_back(OS::fromWide(buffer, n));
        } else if (f.cfFormat >= 1 && f.cfFormat <= std::size(kStandard)) {
            names.push_back(kStandard[f.cfFormat - 1]);
        } else {
            names.push_back("UNKNOWN");
        }
    }
    return names;
}

void Clipboard::dispose() {
    if (!display_) return;
    // A second dispose returns above; the thread is checked only while the clipboard is live.
    if (!display_->isValidThread()) DND::error(KIT::ERROR_INVALID_THREAD_ACCESS);
    // OLE renders every format now and keeps the data after we are gone.
    if (OleIsCurrentClipboard(face_->comPtr()) == S_OK) OleFlushClipboard();
    // Drops only our reference; OLE may still hold the data object and keep serving it.
    face_.reset();
    display_ = nullptr;
}

}  // namespace kit::dnd
