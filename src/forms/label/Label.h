// Static text that the library paints itself: nine alignments, a border,
// sizing to its text, a disabled look, and a mnemonic that moves the focus
// to the control after it.
#pragma once

#include "forms/control/Control.h"
#include "forms/drawing/Graphics.h"
#include "forms/drawing/TextFormat.h"

namespace forms::label {

using control::BorderStyle;
using control::ContentAlignment;

class Label : public control::Control {
public:
    Label();

    void setBorderStyle(BorderStyle value);
    BorderStyle borderStyle() const;
    // The size of the text laid out with the label's format.
    control::Size preferredSize();
    void setAutoSize(bool b);
    bool isAutoSize() const { return autoSize_; }
    void fitToText();
    void setTextAlign(ContentAlignment value);
    ContentAlignment textAlign() const;
    const drawing::TextFormat& textFormat() const { return format_; }

    void setText(const std::string& value) override;
    control::Size defaultSize() const override { return {100, 23}; }
    void onPaint(control::PaintEventArgs& e) override;
    void onEnabledChanged(event::EventArgs& e) override;
    void onFontChanged(event::EventArgs& e) override;
    void wndProc(base::Message& m) override;
    bool processMnemonic(char32_t c) override;

private:
    control::Size measure(drawing::Graphics& g);

    drawing::TextFormat format_;  // its alignment holds DT_CENTER, DT_RIGHT, DT_VCENTER, DT_BOTTOM
    bool autoSize_ = false;
};

}  // namespace forms::label
