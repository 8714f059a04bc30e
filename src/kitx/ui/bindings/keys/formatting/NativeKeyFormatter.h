// The platform's conventions: "Ctrl+Shift+A", strokes separated by "," on
// Windows.
#pragma once

#include "kitx/ui/bindings/keys/formatting/AbstractKeyFormatter.h"

namespace kitx::ui::bindings::keys::formatting {

class NativeKeyFormatter : public AbstractKeyFormatter {
public:
    std::string formatKey(int key) const override;

protected:
    std::string keyDelimiter() const override;
    std::string strokeDelimiter() const override;
    std::array<int, 4> orderModifiers(int modifiers) const override;
};

}  // namespace kitx::ui::bindings::keys::formatting
