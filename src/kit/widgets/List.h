// A scrollable list of text items over the system "LISTBOX" class, with
// single or multiple selection. The list box keeps the items; the widget
// turns item and selection operations into list-box messages with the
// toolkit's errors, keeps the horizontal extent wide enough for the widest
// item, and reports the user's choices as Selection and DefaultSelection.
#pragma once

#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "kit/KIT.h"
#include "kit/widgets/Scrollable.h"

namespace kit::events {
class SelectionListener;
}

namespace kit::widgets {

class List : public Scrollable {
public:
    static Ref<List> create(Composite* parent, int style);
    static int checkStyle(int style);

    // ---- Items ----------------------------------------------------------------------
    virtual void add(std::string_view text);
    virtual void addAt(std::string_view text, int index);
    virtual std::string getItem(int index);
    virtual int getItemCount();
    virtual int getItemHeight();
    virtual std::vector<std::string> getItems();
    virtual int indexOf(std::string_view text) { return indexOfFrom(text, 0); }
    virtual int indexOfFrom(std::string_view text, int start);
    virtual void setItem(int index, std::string_view text);
    virtual void setItems(const std::vector<std::string>& texts);
    virtual void remove(int index);
    virtual void removeRange(int start, int end);
    virtual void removeIndices(const std::vector<int>& indices);
    virtual void removeItem(std::string_view text);
    virtual void removeAll();
    virtual int getTopIndex();
    virtual void setTopIndex(int index);

    // ---- Selection ------------------------------------------------------------------
    virtual void select(int index);
    virtual void selectIndices(const std::vector<int>& indices);
    virtual void selectRange(int start, int end);
    virtual void selectAll();
    virtual void deselect(int index);
    virtual void deselectIndices(const std::vector<int>& indices);
    virtual void deselectRange(int start, int end);
    virtual void deselectAll();
    virtual void setSelectionIndex(int index);
    virtual void setSelectionIndices(const std::vector<int>& indices);
    virtual void setSelectionRange(int start, int end);
    virtual void setSelectionItems(const std::vector<std::string>& texts);
    virtual int getSelectionCount();
    virtual int getSelectionIndex();
    virtual std::vector<int> getSelectionIndices();
    virtual std::vector<std::string> getSelection();
    virtual bool isSelected(int index);
    virtual int getFocusIndex();
    // Out of range: nothing.
    virtual void setFocusIndex(int index);
    virtual void showSelection();

    virtual void addSelectionListener(events::SelectionListener* listener);
    virtual void removeSelectionListener(events::SelectionListener* listener);

    graphics::Point computeSize(int wHint, int hHint, bool changed) override;
    int defaultBackground() override;
    void setFont(graphics::Font* font) override;

    std::wstring windowClass() override { return L"LISTBOX"; }
    WNDPROC windowClassProc() override;
    LRESULT callWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

    Result onChar(WPARAM wParam, LPARAM lParam) override;
    Result onKeyDown(WPARAM wParam, LPARAM lParam) override;
    Result onSize(WPARAM wParam, LPARAM lParam) override;
    Result wmCommandChild(WPARAM wParam, LPARAM lParam) override;

protected:
    List(Composite* parent, int style);

    int widgetStyle() override;

    virtual void selectIndex(int index, bool scroll);
    virtual void selectIndicesScroll(const std::vector<int>& indices, bool scroll);
    virtual void selectRangeScroll(int start, int end, bool scroll);

private:
    bool multi() const { return (style & KIT::MULTI) != 0; }
    // Ctrl without Shift in an extended-selection list moves only the focus.
    bool focusOnlyKeys() const;
    bool hasExtent() const { return (style & KIT::H_SCROLL) != 0; }
    LRESULT send(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return SendMessageW(handle, msg, wParam, lParam);
    }
    int count() const { return static_cast<int>(send(LB_GETCOUNT)); }
    // The item's text, or false when the list box cannot answer.
    bool readItem(int index, std::wstring& text) const;
    int textWidth(std::wstring_view text) const;
    void growScrollWidth(std::wstring_view text, bool grow);
    void setScrollWidth(int width, bool grow);
    void updateScrollWidth();
    // Raises 6 outside the list, else `code`, at the caller's place.
    void failAt(int index, ErrorCode code, std::source_location where = std::source_location::current());
};

}  // namespace kit::widgets
