// A text with embedded links written as <a> markup (see LinkMarkup.h), over
// the common controls' "SysLink" class. Clicking a link, or Space or Enter
// on the focused link, sends Selection whose text is the link's id (its href,
// or its text).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kit/widgets/Control.h"
#include "kit/widgets/LinkMarkup.h"

namespace kit::events { class SelectionListener; }

namespace kit::widgets {

class Link : public Control {
public:
    static Ref<Link> create(Composite* parent, int style);

    virtual std::string getText();
    virtual void setText(std::string_view markup);
    virtual void addSelectionListener(events::SelectionListener* listener);
    virtual void removeSelectionListener(events::SelectionListener* listener);

    graphics::Point computeSize(int wHint, int hHint, bool changed) override;
    std::string getNameText() const override { return markup; }

    std::wstring windowClass() override { return WC_LINK; }
    WNDPROC windowClassProc() override;
    LRESULT callWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

    Result onChar(WPARAM wParam, LPARAM lParam) override;
    Result onGetDlgCode(WPARAM wParam, LPARAM lParam) override;
    Result onGetFont(WPARAM wParam, LPARAM lParam) override;
    Result onKeyDown(WPARAM wParam, LPARAM lParam) override;
    Result onNcHitTest(WPARAM wParam, LPARAM lParam) override;
    Result onSetFont(WPARAM wParam, LPARAM lParam) override;
    Result wmColorChild(WPARAM wParam, LPARAM lParam) override;
    Result wmNotifyChild(NMHDR* hdr, WPARAM wParam, LPARAM lParam) override;

protected:
    Link(Composite* parent, int style);

    void createHandle() override;
    int widgetStyle() override;
    void enableWidget(bool enabled) override;
    void releaseWidget() override;

private:
    void enableLinks(bool enabled);

    std::string markup;
    LinkMarkup parsed;
    HFONT fontHandle = nullptr;
};

}  // namespace kit::widgets
