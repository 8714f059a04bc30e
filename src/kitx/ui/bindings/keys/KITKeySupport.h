// Between key strokes and the toolkit's one-integer accelerators (modifier
// bits plus the key).
#pragma once

#include "kitx/ui/bindings/keys/KeyStroke.h"

namespace kitx::ui::bindings::keys {

namespace formatting {
class IKeyFormatter;
}

class KITKeySupport {
public:
    KITKeySupport() = delete;
    static Ref<KeyStroke> keyStrokeFromAccelerator(int accelerator);
    static int acceleratorFromKeyStroke(const KeyStroke& stroke);
    // The platform's own formatter.
    static const formatting::IKeyFormatter& getKeyFormatterForPlatform();
};

}  // namespace kitx::ui::bindings::keys
