// A tray dialog with a banner across its top: a bold title, a one-to-two-line
// message that can carry an information, warning or error icon, and a title
// image at the right; the work area (dialog area and buttons) comes below.
#pragma once

#include <optional>
#include <string>

#include "kit/graphics/RGB.h"
#include "kitx/ui/dialogs/TrayDialog.h"

namespace kit::widgets {
class Text;
}
namespace kit::graphics {
class Color;
class Image;
}  // namespace kit::graphics

namespace kitx::ui::dialogs {

class TitleAreaDialog : public TrayDialog {
public:
    ~TitleAreaDialog() override;
    enum class MessageType { none = 0, information = 1, warning = 2, error = 3 };
    // The smallest initial size, in dialog units.
    static constexpr int MIN_WIDTH = 350;
    static constexpr int MIN_HEIGHT = 150;

    virtual kit::widgets::Shell* getTitleArea() { return getShell(); }
    virtual kit::widgets::Label* getTitleImageLabel() { return titleImageLabel_.get(); }
    // Null clears the error and brings the message back. Both are ignored
    // while the banner does not exist; a new banner starts empty.
    virtual void setErrorMessage(const std::optional<std::string>& error);
    virtual void setMessage(const std::optional<std::string>& text, MessageType type = MessageType::none);
    // Ignored before the title area exists.
    virtual void setTitle(const std::optional<std::string>& title);
    // Only counts before the contents are made.
    virtual void setTitleAreaColor(const kit::graphics::RGB& rgb) { titleAreaRGB_ = rgb; }
    virtual void setTitleImage(kit::graphics::Image* image);

    // What the banner shows, for callers and tests.
    std::string getShownMessage() const;
    kit::graphics::Image* getShownMessageImage() const;
    bool isMessageImageVisible() const;
    std::string getShownTitle() const;
    kit::widgets::Composite* getWorkArea() const { return workArea_.get(); }

protected:
    explicit TitleAreaDialog(kit::widgets::Shell* parentShell);
    Ref<kit::widgets::Control> createContents(kit::widgets::Composite* parent) override;
    kit::graphics::Point getInitialSize() override;
    Ref<kit::widgets::Control> createDialogArea(kit::widgets::Composite* parent) override;

private:
    Ref<kit::widgets::Control> createTitleArea(kit::widgets::Composite* parent);
    // The banner's labels are made and not disposed.
    bool bannerExists() const;
    void setLayoutsForNormalMessage(int verticalSpacing, int horizontalSpacing);
    void determineTitleImageLargest();
    void showMessage(const std::string& message, kit::graphics::Image* image);
    void updateMessage(const std::string& text);
    void setImageLabelVisible(bool visible);
    void layoutForNewMessage();
    // Banner-coloured filler left of the message icon.
    void layoutLeftFiller();
    void resetWorkAreaAttachments(kit::widgets::Control* top);

    Ref<kit::widgets::Label> titleLabel_;
    Ref<kit::widgets::Label> titleImageLabel_;
    Ref<kit::widgets::Label> bottomFillerLabel_;
    Ref<kit::widgets::Label> leftFillerLabel_;
    std::optional<kit::graphics::RGB> titleAreaRGB_;
    Ref<kit::graphics::Color> titleAreaColor_;
    std::string message_;
    std::optional<std::string> errorMessage_;
    Ref<kit::widgets::Text> messageLabel_;
    Ref<kit::widgets::Composite> workArea_;
    Ref<kit::widgets::Label> messageImageLabel_;
    Ref<kit::graphics::Image> messageImage_;
    bool showingError_ = false;
    bool titleImageLargest_ = true;
    int messageLabelHeight_ = 0;
    Ref<kit::graphics::Image> titleImage_;
};

}  // namespace kitx::ui::dialogs
