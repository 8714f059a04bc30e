/*
 * Draws the label's own text rather than leaving it to a native static control. The alignment
 * lives in format_.alignment as DrawText flags, which alignFlags writes and textAlign reads back.
 * onPaint measures the text and works out where it goes vertically itself, then hands DrawText a
 * rectangle with the vertical flags removed. With auto size on, setText and onFontChanged call
 * fitToText, which sets the client size to preferredSize, measured through the same measure call
 * that painting uses.
 */
#include "forms/label/Label.h"

#include "forms/base/FormsException.h"
#include "forms/internal/win.h"

namespace forms::label {

using control::CBits;

namespace {
constexpr int MeasureWidth = 0x7FFF;  // wide enough that only line breaks in the text wrap it
constexpr int BackgroundTransparent = 1;  // SetBkMode's TRANSPARENT, a name the system headers' users undefine

// TopLeft maps to 0 because DT_TOP and DT_LEFT are both zero. A value outside the enum falls past
// the switch and throws.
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
    format_.setFormatFlags(DT_WORDBREAK | DT_EDITCONTROL);
    setBit(CBits::RedrawOnResize, true);
    applyDefaultSize();
}

void Label::setBorderStyle(BorderStyle value) { applyBorderStyle(value); }

BorderStyle Label::borderStyle() const { return borderStyleFromBits(); }

control::Size Label::measure(drawing::Graphics& g) { return g.measureText(text(), font(), MeasureWidth, format_); }

control::Size Label::preferredSize() {
    HWND w = handle();
    // Without a window, the text is measured on the screen's DC. If no DC can be had, the size is
    // empty.
    HDC dc = w ? GetDC(w) : GetWindowDC(nullptr);
    if (!dc) return {};
    drawing::CommonGraphics g(w, dc, drawing::Ownership::Owned);
    if (w) SetTextColor(dc, foreColor().toRgb());
    return measure(g);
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
    format_.alignment = alignFlags(value);
    redrawSelf();
}

// Vertical flags are read first, then horizontal ones, and DT_RIGHT outranks DT_CENTER. For
// example, DT_VCENTER | DT_CENTER gives MiddleCenter, and a bare 0 gives TopLeft.
ContentAlignment Label::textAlign() const {
    const uint32_t align_ = format_.alignment;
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
    // The label is refitted before the redraw, so the repaint uses the new size.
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
    drawing::Graphics& g = *e.graphics;
    HDC dc = g.handle();
    control::Size client = clientSize();
    const uint32_t align = format_.alignment;
    int top = 0, height = client.height;
    if (align & (DT_VCENTER | DT_BOTTOM)) {
        int textHeight = measure(g).height;
        // With a client height of 50 and text 20 high, middle alignment gives a top of 15 and
        // bottom alignment gives 30. Text taller than the client gives a negative top.
        top = (align & DT_VCENTER) ? (client.height - textHeight) / 2 : client.height - textHeight;
        height = textHeight;
    }
    // DrawText centres and bottoms single lines only; the rectangle places the text instead.
    drawing::TextFormat format = format_;
    format.alignment &= ~static_cast<uint32_t>(DT_VCENTER | DT_BOTTOM);
    if (enabled()) {
        RECT r{0, top, client.width, top + height};
        HGDIOBJ oldFont = SelectObject(dc, font()->handle());
        // The font, background mode and text colour are put back after drawing, because the DC
        // belongs to the paint event.
        int oldMode = SetBkMode(dc, BackgroundTransparent);
        // Opaque colours: the text colour laid over the background is the text colour.
        COLORREF oldColor = SetTextColor(dc, foreColor().solidColor(backColor()).toRgb());
        DRAWTEXTPARAMS params = format.params;
        internal::utf::drawTextEx(dc, text(), &r, format.flags() | DT_EXPANDTABS | DT_TABSTOP, &params);
        SetTextColor(dc, oldColor);
        SetBkMode(dc, oldMode);
        SelectObject(dc, oldFont);
    } else {
        // This call takes a width and a height, unlike the RECT above, which takes right and
        // bottom edges.
        g.drawTextDisabled(text(), font(), foreColor(), backColor(), {0, top, client.width, height}, format);
    }
    Control::onPaint(e);
}

void Label::wndProc(base::Message& m) {
    Control::wndProc(m);
    // DLGC_STATIC is added to whatever the base answered, so dialog navigation treats the label as
    // static text.
    if (m.msg == WM_GETDLGCODE) m.result |= DLGC_STATIC;
}

bool Label::processMnemonic(char32_t c) {
    // A label that is hidden, disabled or has no matching mnemonic declines the key. Otherwise it
    // passes the focus onward with a forward, directed select.
    if (!visible() || !enabled() || !isMnemonic(c, text())) return false;
    select(/*directed=*/true, /*forward=*/true);
    return true;
}

}  // namespace forms::label
