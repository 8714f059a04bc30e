// A keyed store of texts and numbers in which a dialog keeps its size and
// location between openings (see Dialog::getDialogBoundsSettings).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kit/kithelper/values.h"

namespace kitx::ui::dialogs {

class IDialogSettings : public virtual kit::kithelper::Object {
public:
    // The text stored under the key, nullopt when there is none.
    virtual std::optional<std::string> get(std::string_view key) = 0;
    // NumberFormatException when the key holds no number (or nothing).
    virtual int getInt(std::string_view key) = 0;
    virtual void put(std::string_view key, int value) = 0;
    virtual void put(std::string_view key, const std::string& value) = 0;
};

}  // namespace kitx::ui::dialogs
