// The canonical upper-case names: "CTRL+SHIFT+A", "CTRL+X CTRL+S". What
// strokes and sequences print as, and what they parse from.
#pragma once

#include "kitx/ui/bindings/keys/formatting/AbstractKeyFormatter.h"

namespace kitx::ui::bindings::keys::formatting {

class FormalKeyFormatter : public AbstractKeyFormatter {
public:
    std::string formatKey(int key) const override;

protected:
    std::string keyDelimiter() const override { return "+"; }
    std::string strokeDelimiter() const override { return " "; }
    std::array<int, 4> orderModifiers(int modifiers) const override;
};

}  // namespace kitx::ui::bindings::keys::formatting
