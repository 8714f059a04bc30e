/*
 * Converts between the toolkit's single-integer accelerators and key strokes by splitting off, or
 * adding back, the four modifier bits. It also keeps a single shared native formatter.
 */
#include "kitx/ui/bindings/keys/KITKeySupport.h"

#include "kit/KIT.h"
#include "kitx/ui/bindings/keys/formatting/NativeKeyFormatter.h"

namespace kitx::ui::bindings::keys {

using kit::KIT;

Ref<KeyStroke> KITKeySupport::keyStrokeFromAccelerator(int accelerator) {
    const int modifiers = accelerator & (KIT::ALT | KIT::SHIFT | KIT::CTRL | KIT::COMMAND);
    // Subtracting the masked bits clears exactly those bits, so adding them back in
    // acceleratorFromKeyStroke restores the original accelerator.
    return KeyStroke::create(modifiers, accelerator - modifiers);
}

int KITKeySupport::acceleratorFromKeyStroke(const KeyStroke& stroke) {
    // A stroke may hold any two values: their sum wraps at 32 bits.
    return static_cast<int>(static_cast<uint32_t>(stroke.getModifiers()) + static_cast<uint32_t>(stroke.getKey()));
}

const formatting::IKeyFormatter& KITKeySupport::getKeyFormatterForPlatform() {
    // Created on the first call and shared by every later caller.
    static const kit::Ref<formatting::NativeKeyFormatter> native = kit::make<formatting::NativeKeyFormatter>();
    return *native;
}

}  // namespace kitx::ui::bindings::keys
