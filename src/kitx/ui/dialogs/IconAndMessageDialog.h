// A dialog that shows a system icon left of a wrapping message, with a row of
// buttons below.
#pragma once

#include <optional>
#include <string>

#include "kit/widgets/Label.h"  // complete: the inline constructor may destroy the members
#include "kitx/ui/dialogs/Dialog.h"

namespace kit::graphics {
class Image;
}

namespace kitx::ui::dialogs {

class IconAndMessageDialog : public Dialog {
public:
    kit::widgets::Label* getMessageLabel() const { return messageLabel_.get(); }
    kit::widgets::Label* getImageLabel() const { return imageLabel_.get(); }

protected:
    explicit IconAndMessageDialog(kit::widgets::Shell* parentShell) : Dialog(parentShell) {}

    Ref<kit::widgets::Control> createContents(kit::widgets::Composite* parent) override;
    Ref<kit::widgets::Control> createButtonBar(kit::widgets::Composite* parent) override;
    virtual kit::widgets::Composite* createMessageArea(kit::widgets::Composite* composite);
    virtual int getMessageLabelStyle() { return 0x40; /* wrap */ }
    virtual Ref<kit::graphics::Image> getImage() = 0;
    virtual int getColumnCount() { return 2; }
    virtual void createDialogAndButtonArea(kit::widgets::Composite* parent);
    Ref<kit::graphics::Image> getErrorImage();
    Ref<kit::graphics::Image> getWarningImage();
    Ref<kit::graphics::Image> getInfoImage();
    Ref<kit::graphics::Image> getQuestionImage();

    std::optional<std::string> message_;
    Ref<kit::widgets::Label> messageLabel_;
    Ref<kit::widgets::Label> imageLabel_;

private:
    Ref<kit::graphics::Image> getKITImage(int id);
    // The icon label's name for accessibility clients: the icon's meaning.
    void addAccessibleListeners(kit::widgets::Label* label, const Ref<kit::graphics::Image>& image);
};

}  // namespace kitx::ui::dialogs
