// The concrete action. Subclasses override run. The text's accelerator
// suffix ("E&xit@Alt+F4") sets the accelerator when the text is set and stays
// in the text; menus show it after a tab.
//
// One field holds both the style and the checked state, by identity with
// shared markers: toggle on/off, radio on/off, a menu creator (drop-down), a
// push marker, or nothing (push, until setChecked turns it into a check box).
#pragma once

#include <optional>
#include <string>

#include "kitx/ui/action/AbstractAction.h"

namespace kitx::ui::action {

class Action : public AbstractAction {
public:
    Action() = default;
    // The constructors run this class's own setters: no listener exists yet.
    explicit Action(std::optional<std::string> text);
    Action(std::optional<std::string> text, Ref<ImageDescriptor> image);
    // Styles 1, 2, 4 and 8 only; any other raises IllegalArgumentException.
    Action(std::optional<std::string> text, int style);

    int getAccelerator() const override { return accelerator_; }
    std::optional<std::string> getActionDefinitionId() const override { return actionDefinitionId_; }
    // The tool tip when there is no description.
    std::optional<std::string> getDescription() const override;
    Ref<ImageDescriptor> getDisabledImageDescriptor() const override { return disabledImage_; }
    kit::events::HelpListener* getHelpListener() const override { return helpListener_; }
    Ref<ImageDescriptor> getHoverImageDescriptor() const override { return hoverImage_; }
    std::optional<std::string> getId() const override { return id_; }
    Ref<ImageDescriptor> getImageDescriptor() const override { return image_; }
    Ref<IMenuCreator> getMenuCreator() const override;
    int getStyle() const override;
    std::optional<std::string> getText() const override { return text_; }
    std::optional<std::string> getToolTipText() const override { return toolTipText_; }
    bool isChecked() const override;
    bool isEnabled() const override { return enabled_; }
    bool isHandled() const override { return true; }
    void run() override {}
    void runWithEvent(kit::widgets::Event* event) override;
    void setActionDefinitionId(std::optional<std::string> id) override { actionDefinitionId_ = std::move(id); }
    void setChecked(bool checked) override;
    void setDescription(std::optional<std::string> text) override;
    void setDisabledImageDescriptor(Ref<ImageDescriptor> image) override;
    void setEnabled(bool enabled) override;
    void setHelpListener(kit::events::HelpListener* listener) override { helpListener_ = listener; }
    void setHoverImageDescriptor(Ref<ImageDescriptor> image) override;
    void setId(std::optional<std::string> id) override { id_ = std::move(id); }
    void setImageDescriptor(Ref<ImageDescriptor> image) override;
    void setMenuCreator(Ref<IMenuCreator> creator) override;
    void setText(std::optional<std::string> text) override;
    void setToolTipText(std::optional<std::string> text) override;
    void setAccelerator(int keycode) override { accelerator_ = keycode; }

    static std::string convertAccelerator(int keycode);
    static std::string removeAcceleratorText(std::string_view text);
    static std::string removeMnemonics(std::string_view text);

private:
    void storeText(std::optional<std::string> text);
    void storeImage(Ref<ImageDescriptor>& field, Ref<ImageDescriptor> image);

    int accelerator_ = 0;
    std::optional<std::string> actionDefinitionId_;
    std::optional<std::string> description_;
    Ref<ImageDescriptor> disabledImage_;
    bool enabled_ = true;
    kit::events::HelpListener* helpListener_ = nullptr;  // borrowed
    Ref<ImageDescriptor> hoverImage_;
    std::optional<std::string> id_;
    Ref<ImageDescriptor> image_;
    std::optional<std::string> text_;
    std::optional<std::string> toolTipText_;
    Ref<Object> value_;
};

}  // namespace kitx::ui::action
