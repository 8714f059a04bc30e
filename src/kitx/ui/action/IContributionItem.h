// Something a contribution manager holds and turns into widgets: a menu item,
// a tool item, a cool item or controls in a composite. In the fill
// operations an index below 0 appends and 0 or more inserts there.
#pragma once

#include <optional>
#include <string>

#include "kit/kithelper/Object.h"

namespace kit::widgets {
class Composite;
class CoolBar;
class Menu;
class ToolBar;
}  // namespace kit::widgets

namespace kitx::ui::action {

using kit::kithelper::Object;
using kit::kithelper::Ref;

class IContributionManager;

class IContributionItem : public virtual Object {
public:
    virtual void dispose() = 0;
    virtual void fill(kit::widgets::Composite* parent) = 0;
    virtual void fill(kit::widgets::Menu* parent, int index) = 0;
    virtual void fill(kit::widgets::ToolBar* parent, int index) = 0;
    virtual void fill(kit::widgets::CoolBar* parent, int index) = 0;
    virtual std::optional<std::string> getId() const = 0;
    virtual bool isEnabled() = 0;
    virtual bool isDirty() = 0;
    virtual bool isDynamic() = 0;
    virtual bool isGroupMarker() = 0;
    virtual bool isSeparator() = 0;
    virtual bool isVisible() = 0;
    virtual void saveWidgetState() = 0;
    // The manager that holds the item (not owned), or null.
    virtual void setParent(IContributionManager* parent) = 0;
    virtual void setVisible(bool visible) = 0;
    virtual void update() = 0;
    // One property ("text", "image", ...), or all of them for no name.
    virtual void update(const std::optional<std::string>& propertyName) = 0;
    // A literal names a property; without this it would pick a bool overload
    // (a manager's update(force)) by the pointer's truth.
    void update(const char* propertyName) {
        update(propertyName ? std::optional<std::string>(propertyName) : std::nullopt);
    }
};

}  // namespace kitx::ui::action
