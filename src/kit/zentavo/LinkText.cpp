/*
 * Builds a styled text that looks like a hyperlink. create constructs the widget, finishes its
 * creation and only then passes the address to setLink. setLink sets the text and tool tip, packs
 * the widget to the new text, colours the whole address and sets the hand cursor.
 */
#include "kit/zentavo/LinkText.h"

#include "kit/KIT.h"
#include "kit/custom/StyleRange.h"
#include "kit/graphics/Cursor.h"
#include "kit/widgets/Display.h"

namespace kit::zentavo {

namespace {
constexpr int kHandCursor = 21;  // the pointing hand in the display's cursor styles
}

LinkText::LinkText(widgets::Composite* owner, int bits) : StyledText(owner, bits) {}

Ref<LinkText> LinkText::create(widgets::Composite* owner, int bits, const std::string& address) {
    Ref<LinkText> link(new LinkText(owner, bits));
    link->finishCreation();
    link->setLink(address);
    return link;
}

void LinkText::setLink(const std::string& address) {
    setText(address);
    setToolTipText("Navigate to " + address);
    // Packing comes after setText so the size fits the new address rather than the old text.
    pack();
    auto* display = getDisplay();
    // The range starts at 0 and spans address.size() bytes, so a 10-byte address gets range 0 to
    // 10 and is blue from end to end.
    setStyleRange(kithelper::make<custom::StyleRange>(0, static_cast<int>(address.size()),
                                                      display->getSystemColor(KIT::COLOR_BLUE),
                                                      display->getSystemColor(KIT::COLOR_WIDGET_BACKGROUND)));
    setCursor(display->getSystemCursor(kHandCursor).get());
}

}  // namespace kit::zentavo
