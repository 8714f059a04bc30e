#include "forms/label/Label.h"

#include "forms/base/FormsException.h"
#include "forms/internal/win.h"

namespace forms::label {

using control::CBits;

namespace {
constexpr int MeasureWidth = 0x7FFF;  // wide enough that only line breaks in the text wrap it

UINT alignFlags(ContentAlignment a) {
    switch (a) {
    case ContentAlignment::TopLeft: return 0;
    case ContentAlignment::BottomCenter: return DT_BOTTOM | DT_CENTER;
    case ContentAlignment::BottomLeft: return DT_BOTTOM;
    case ContentAlignment::BottomRight: return DT_BOTTOM | DT_RIGHT;
    case ContentAlignment::MiddleCenter: return DT_VCENTER | DT_CENTER;
    case ContentAlignment::MiddleLeft: return DT_VCENTER;
    case ContentAlignment::MiddleRight: return DT_VCENTER | DT_RIGHT;
    case ContentAlignment::TopCenter: return DT_CENTER;
    case ContentAlignment::TopRight: return DT_RIGHT;
    }
    throw base::FormsException("Invalid content alignment");
}

}  // namespace

Label::Label() {
    setName("forms.label.Label");
    setBit(CBits::RedrawOnResize, true);
    applyDefaultSize();
}

void Label::setBorderStyle(BorderStyle value) {
    switch (value) {
    case BorderStyle::None:
        setStyle(style() & ~static_cast<uint32_t>(WS_BORDER));
        setExStyle(exStyle() & ~static_cast<uint32_t>(WS_EX_CLIENTEDGE));
        break;
    case BorderStyle::Fixed3D:
        setStyle(style() & ~static_cast<uint32_t>(WS_BORDER));
        setExStyle(exStyle() | WS_EX_CLIENTEDGE);
        break;
    case BorderStyle::FixedSingle:
        setExStyle(exStyle() & ~static_cast<uint32_t>(WS_EX_CLIENTEDGE));
        setStyle(style() | WS_BORDER);
        break;
    }
    updateFrame();
}

BorderStyle Label::borderStyle() const {
    if (exStyle() & WS_EX_CLIENTEDGE) return BorderStyle::Fixed3D;
    if (style() & WS_BORDER) return BorderStyle::FixedSingle;
    return BorderStyle::None;
}

control::Size Label::measure(HDC dc) {
    HGDIOBJ old = SelectObject(dc, font());
    RECT r{0, 0, MeasureWidth, 0};
    DRAWTEXTPARAMS params{};
    params.cbSize = sizeof params;
    internal::utf::drawTextEx(dc, text(), &r, textFormat() | DT_CALCRECT | DT_EXPANDTABS | DT_TABSTOP, &params);
    SelectObject(dc, old);
    return {r.right - r.left, r.bottom - r.top};
}

control::Size Label::preferredSize() {
    HWND w = handle();
    HDC dc = w ? GetDC(w) : GetWindowDC(nullptr);
    if (!dc) return {};
    if (w) SetTextColor(dc, foreColor().toRgb());
    control::Size s = measure(dc);
    ReleaseDC(w, dc);
    return s;
}

void Label::setAutoSize(bool b) {
    if (autoSize_ == b) return;
    autoSize_ = b;
    if (b) fitToText();
}

void Label::fitToText() {
    control::Size s = preferredSize();
    setClientSize(s.width, s.height);
}

void Label::setTextAlign(ContentAlignment value) {
    align_ = alignFlags(value);
    redrawSelf();
}

ContentAlignment Label::textAlign() const {
    if (align_ & DT_BOTTOM) {
        if (align_ & DT_RIGHT) return ContentAlignment::BottomRight;
        return (align_ & DT_CENTER) ? ContentAlignment::BottomCenter : ContentAlignment::BottomLeft;
    }
    if (align_ & DT_VCENTER) {
        if (align_ & DT_RIGHT) return ContentAlignment::MiddleRight;
        return (align_ & DT_CENTER) ? ContentAlignment::MiddleCenter : ContentAlignment::MiddleLeft;
    }
    if (align_ & DT_RIGHT) return ContentAlignment::TopRight;
    return (align_ & DT_CENTER) ? ContentAlignment::TopCenter : ContentAlignment::TopLeft;
}

void Label::setText(const std::string& value) {
    Control::setText(value);
    if (autoSize_) fitToText();
    redrawSelf();
}

void Label::onFontChanged(event::EventArgs& e) {
    if (autoSize_) fitToText();
    redrawSelf();
    Control::onFontChanged(e);
}

void Label::onEnabledChanged(event::EventArgs& e) {
    redrawSelf();
    Control::onEnabledChanged(e);
}

void Label::onPaint(control::PaintEventArgs& e) {
    control::Size client = clientSize();
    int top = 0, height = client.height;
    if (align_ & (DT_VCENTER | DT_BOTTOM)) {
        int textHeight = measure(e.dc).height;
        top = (align_ & DT_VCENTER) ? (client.height - textHeight) / 2 : client.height - textHeight;
        height = textHeight;
    }
    RECT r{0, top, client.width, top + height};
    // DrawText centres and bottoms single lines only; the rectangle does it for more.
    UINT flags = (textFormat() & ~static_cast<UINT>(DT_VCENTER | DT_BOTTOM)) | DT_EXPANDTABS | DT_TABSTOP;
    DRAWTEXTPARAMS params{};
    params.cbSize = sizeof params;
    HGDIOBJ oldFont = SelectObject(e.dc, font());
    int oldMode = SetBkMode(e.dc, TRANSPARENT);
    COLORREF oldColor;
    if (enabled()) {
        // Opaque colours: the text colour laid over the background is the text colour.
        oldColor = SetTextColor(e.dc, foreColor().toRgb());
        internal::utf::drawTextEx(e.dc, text(), &r, flags, &params);
    } else {
        // The disabled look: the text embossed in the shadow colours.
        RECT lit = r;
        OffsetRect(&lit, 1, 1);
        oldColor = SetTextColor(e.dc, GetSysColor(COLOR_3DHILIGHT));
        internal::utf::drawTextEx(e.dc, text(), &lit, flags, &params);
        SetTextColor(e.dc, GetSysColor(COLOR_GRAYTEXT));
        internal::utf::drawTextEx(e.dc, text(), &r, flags, &params);
    }
    SetTextColor(e.dc, oldColor);
    SetBkMode(e.dc, oldMode);
    SelectObject(e.dc, oldFont);
    Control::onPaint(e);
}

void Label::wndProc(base::Message& m) {
    Control::wndProc(m);
    if (m.msg == WM_GETDLGCODE) m.result |= DLGC_STATIC;
}

bool Label::processMnemonic(char32_t c) {
    if (!visible() || !enabled() || !isMnemonic(c, text())) return false;
    select(true, true);
    return true;
}

}  // namespace forms::label
