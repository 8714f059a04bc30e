// What the formatters share: a stroke is its modifiers in the formatter's
// order, each followed by the key delimiter, then the key; a sequence is its
// strokes joined by the stroke delimiter.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "kit/kithelper/ResourceBundle.h"
#include "kitx/ui/bindings/keys/formatting/IKeyFormatter.h"

namespace kitx::ui::bindings::keys::formatting {

class AbstractKeyFormatter : public IKeyFormatter {
public:
    // The display name of the key's formal name when it has one, else the
    // formal name.
    std::string formatKey(int key) const override;
    std::string formatSequence(const KeySequence& sequence) const override;
    std::string formatStroke(const KeyStroke& stroke) const override;

protected:
    virtual std::string keyDelimiter() const = 0;
    virtual std::string strokeDelimiter() const = 0;
    // The modifier bits present, in display order; unused places are 0.
    virtual std::array<int, 4> orderModifiers(int modifiers) const = 0;

    // The modifiers of `order` that are set, in that order.
    static std::array<int, 4> pick(int modifiers, std::initializer_list<int> order);
    // The bundle's text for the key when it is not empty, else the default.
    static std::string lookupString(const kit::kithelper::ResourceBundle& bundle, std::string_view key,
                                    std::string_view fallback);
};

}  // namespace kitx::ui::bindings::keys::formatting
