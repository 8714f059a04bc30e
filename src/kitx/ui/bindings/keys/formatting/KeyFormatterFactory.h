// The shared formatters, made on first use.
#pragma once

#include "kitx/ui/bindings/keys/formatting/IKeyFormatter.h"

namespace kitx::ui::bindings::keys::formatting {

class KeyFormatterFactory {
public:
    KeyFormatterFactory() = delete;
    // The formal formatter; nothing changes the default.
    static const IKeyFormatter& getDefault();
    static const IKeyFormatter& getFormal();
    static const IKeyFormatter& getEmacs();
};

}  // namespace kitx::ui::bindings::keys::formatting
