// The system clipboard through OLE. Data put on it is kept as objects with
// the transfers that convert them; a conversion happens only when some
// program asks for one of the formats. Reading takes the system's data
// object and lets a transfer fetch the first format both sides know.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <string>
#include <vector>

#include "kit/dnd/Transfer.h"
#include "kit/kithelper/Object.h"
#include "kit/internal/win32/Com.h"

namespace kit::widgets {
class Display;
}

namespace kit::dnd {

class ClipboardDataObject;

class Clipboard final : public Object {
public:
    // A null display means the calling thread's display, else the default
    // one; KIT error 22 off that display's thread.
    explicit Clipboard(Ref<widgets::Display> display = nullptr);
    ~Clipboard() override;
    Clipboard(const Clipboard&) = delete;
    Clipboard& operator=(const Clipboard&) = delete;

    // Puts objects[i] with transfers[i] on the selected clipboards (only
    // DND::SystemClipboard exists here). KIT error 5 for unequal or empty
    // arrays, a null entry or an object its transfer refuses; DND error 2002
    // when the system keeps refusing the data.
    void setContents(const std::vector<Ref<Object>>& objects, const std::vector<Ref<Transfer>>& transfers);
    void setContentsFor(const std::vector<Ref<Object>>& objects, const std::vector<Ref<Transfer>>& transfers,
                        int clipboards);
    // The first of the transfer's formats on the clipboard, converted; null
    // when there is none or the clipboard stays busy. KIT error 4 for null.
    [[nodiscard]] Ref<Object> getContents(const Ref<Transfer>& transfer);
    [[nodiscard]] Ref<Object> getContentsFor(const Ref<Transfer>& transfer, int clipboards);
    // Empties the system clipboard when it holds this clipboard's data.
    void clearContents();
    void clearContentsFor(int clipboards);

    // The formats now on the system clipboard, in the system's order.
    [[nodiscard]] std::vector<Ref<TransferData>> getAvailableTypes();
    [[nodiscard]] std::vector<Ref<TransferData>> getAvailableTypesFor(int clipboards);
    [[nodiscard]] std::vector<std::string> getAvailableTypeNames();

    // Leaves the copied data on the system clipboard (rendered now) and
    // drops this clipboard's hold on its data object.
    void dispose();
    [[nodiscard]] bool isDisposed() const { return !display_; }

    // The data object served to OLE (borrowed).
    [[nodiscard]] IDataObject* dataObject() const;

    // Id of the registered "Preferred DropEffect" format.
    [[nodiscard]] int preferredDropEffectFormat() const { return preferredDropEffectFormat_; }

private:
    void checkAccess() const;
    // The system's data object, waiting while another program holds the
    // clipboard (up to ten retries 50 ms apart); null when it stays busy.
    [[nodiscard]] static kit::internal::win32::ComRef<IDataObject> systemDataObject(int retries);
    [[nodiscard]] static std::vector<FORMATETC> enumAvailableFormats();

    Ref<widgets::Display> display_;
    int preferredDropEffectFormat_ = 0;
    kit::internal::win32::ComRef<ClipboardDataObject> face_;  // one COM reference of our own
};

}  // namespace kit::dnd
