// A user command apart from the widgets that show it: text (with '&'
// mnemonics and an optional accelerator suffix after a tab or '@'), tool tip,
// description, images, enabled and checked state, a style and a run
// operation. Changes reach the widgets through property-change events.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kit/kithelper/Object.h"
#include "kitx/ui/action/IMenuCreator.h"
#include "kitx/ui/resource/ImageDescriptor.h"
#include "kitx/ui/util/PropertyChangeEvent.h"
#include "kit/widgets/Event.h"

namespace kit::events {
class HelpListener;
}
namespace kitx::ui::action {

using kitx::ui::resource::ImageDescriptor;
using kitx::ui::util::IPropertyChangeListener;

class IAction : public virtual Object {
public:
    // Results of getStyle.
    static constexpr int AS_UNSPECIFIED = 0;
    static constexpr int STYLE_PUSH_BUTTON = 1;
    static constexpr int STYLE_CHECK_BOX = 2;
    static constexpr int STYLE_DROP_DOWN_MENU = 4;
    static constexpr int STYLE_RADIO_BUTTON = 8;

    // Names of the properties whose changes are told.
    static constexpr std::string_view TEXT = "text";
    static constexpr std::string_view TOOL_TIP_TEXT = "toolTipText";
    static constexpr std::string_view DESCRIPTION = "description";
    static constexpr std::string_view IMAGE = "image";
    static constexpr std::string_view ENABLED = "enabled";
    static constexpr std::string_view CHECKED = "checked";

    virtual void addPropertyChangeListener(const Ref<IPropertyChangeListener>& listener) = 0;
    virtual int getAccelerator() const = 0;
    virtual std::optional<std::string> getActionDefinitionId() const = 0;
    virtual std::optional<std::string> getDescription() const = 0;
    virtual Ref<ImageDescriptor> getDisabledImageDescriptor() const = 0;
    virtual kit::events::HelpListener* getHelpListener() const = 0;
    virtual Ref<ImageDescriptor> getHoverImageDescriptor() const = 0;
    virtual std::optional<std::string> getId() const = 0;
    virtual Ref<ImageDescriptor> getImageDescriptor() const = 0;
    virtual Ref<IMenuCreator> getMenuCreator() const = 0;
    virtual int getStyle() const = 0;
    virtual std::optional<std::string> getText() const = 0;
    virtual std::optional<std::string> getToolTipText() const = 0;
    virtual bool isChecked() const = 0;
    virtual bool isEnabled() const = 0;
    virtual bool isHandled() const = 0;
    virtual void removePropertyChangeListener(const Ref<IPropertyChangeListener>& listener) = 0;
    virtual void run() = 0;
    virtual void runWithEvent(kit::widgets::Event* event) = 0;
    virtual void setActionDefinitionId(std::optional<std::string> id) = 0;
    virtual void setChecked(bool checked) = 0;
    virtual void setDescription(std::optional<std::string> text) = 0;
    virtual void setDisabledImageDescriptor(Ref<ImageDescriptor> image) = 0;
    virtual void setEnabled(bool enabled) = 0;
    // Borrowed: the caller keeps the listener alive while the action has it.
    virtual void setHelpListener(kit::events::HelpListener* listener) = 0;
    virtual void setHoverImageDescriptor(Ref<ImageDescriptor> image) = 0;
    virtual void setId(std::optional<std::string> id) = 0;
    virtual void setImageDescriptor(Ref<ImageDescriptor> image) = 0;
    virtual void setMenuCreator(Ref<IMenuCreator> creator) = 0;
    virtual void setText(std::optional<std::string> text) = 0;
    virtual void setToolTipText(std::optional<std::string> text) = 0;
    virtual void setAccelerator(int keycode) = 0;
};

}  // namespace kitx::ui::action
