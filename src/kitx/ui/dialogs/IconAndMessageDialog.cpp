/*
 * Lays out a dialog as a grid: an optional system icon and a wrapping message in the first row,
 * then whatever the subclass's createDialogArea adds, and a right-aligned button bar spanning two
 * columns below. createContents configures the parent's grid and calls createDialogAndButtonArea.
 * That method builds the dialog area before the button bar, so the bar always comes last. Icons
 * are the display's system images, fetched synchronously on the display's thread. The icon label
 * gets an accessible name when its image is one of the four standard icons.
 */
#include "kitx/ui/dialogs/IconAndMessageDialog.h"

#include "kit/KIT.h"
#include "kit/accessibility/Accessible.h"
#include "kit/accessibility/AccessibleListener.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/Image.h"
#include "kit/kithelper/Runnable.h"
#include "kit/layout/GridData.h"
#include "kit/layout/GridLayout.h"
#include "kit/widgets/Button.h"
#include "kit/widgets/Composite.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Label.h"
#include "kit/widgets/Shell.h"
#include "kitx/ui/layout/GridDataFactory.h"
#include "kitx/ui/layout/LayoutConstants.h"
#include "kitx/ui/resource/UIResources.h"

namespace kitx::ui::dialogs {

using kit::KIT;
using kit::kithelper::make;
using kit::layout::GridData;
using kit::layout::GridLayout;
using kit::widgets::Composite;
using kit::widgets::Control;
using kitx::ui::layout::GridDataFactory;
using kitx::ui::layout::LayoutConstants;

// Dialog units are initialized from the parent before any child is built, because
// createMessageArea converts 300 horizontal dialog units to a pixel width hint. The parent itself
// is returned as the contents.
Ref<Control> IconAndMessageDialog::createContents(Composite* parent) {
    initializeDialogUnits(parent);
    auto layout = make<GridLayout>();
    layout->marginWidth = LayoutConstants::getMargins().x;
    layout->marginHeight = LayoutConstants::getMargins().y;
    // Icon and message get twice the standard horizontal spacing. For example, a spacing of 5 px
    // gives 10 px between them.
    layout->horizontalSpacing = LayoutConstants::getSpacing().x * 2;
    layout->verticalSpacing = LayoutConstants::getSpacing().y;
    // The button bar below always spans 2 columns, whatever a subclass returns here.
    layout->numColumns = getColumnCount();
    parent->setLayout(layout);
    parent->setLayoutData(
        GridDataFactory::fillDefaults()->grab(GridData::Grab::excess, GridData::Grab::excess)->create());
    createDialogAndButtonArea(parent);
    return Ref<Control>(parent);
}

void IconAndMessageDialog::createDialogAndButtonArea(Composite* parent) {
    // The dialog area is created first, so its cells fill the grid before the button bar's row.
    // applyDialogFont runs last so it reaches the controls of both areas.
    dialogArea_ = createDialogArea(parent);
    buttonBar_ = createButtonBar(parent);
    applyDialogFont(parent);
}

Composite* IconAndMessageDialog::createMessageArea(Composite* composite) {
    // When getImage gives null, no icon label is made and imageLabel_ keeps its previous value.
    // The message then takes the row's first cell.
    if (auto image = getImage()) {
        imageLabel_ = kit::widgets::Label::create(composite, 0);
        // The label's background is set to the image's own background colour.
        imageLabel_->setBackground(image->getBackground().get());
        imageLabel_->setImage(image.get());
        addAccessibleListeners(imageLabel_.get(), image);
        imageLabel_->setLayoutData(
            GridDataFactory::fillDefaults()->align(GridData::CENTER, GridData::BEGINNING)->create());
    }
    // Without message_ no message label is made, and messageLabel_ keeps its previous value.
    if (message_) {
        messageLabel_ = kit::widgets::Label::create(composite, getMessageLabelStyle());
        messageLabel_->setText(*message_);
        // Wide enough for a sentence, then wrap.
        messageLabel_->setLayoutData(GridDataFactory::fillDefaults()
                                         ->align(GridData::FILL, GridData::BEGINNING)
                                         ->grab(GridData::Grab::excess, GridData::Grab::none)
                                         ->hint(convertHorizontalDLUsToPixels(300), KIT::DEFAULT)
                                         ->create());
    }
    return composite;
}

Ref<Control> IconAndMessageDialog::createButtonBar(Composite* parent) {
    auto composite = Composite::create(parent, 0);
    auto layout = make<GridLayout>();
    layout->numColumns = 0;  // each button adds its column
    // All buttons are given the width of the widest one.
    layout->makeColumnsEqualWidth = true;
    layout->marginWidth = 0;
    layout->marginHeight = 0;
    layout->horizontalSpacing = LayoutConstants::getSpacing().x;
    layout->verticalSpacing = LayoutConstants::getSpacing().y;
    composite->setLayout(layout);
    // The bar sits at the right end of its row and spans both grid columns, under the icon and the
    // message.
    composite->setLayoutData(
        GridDataFactory::fillDefaults()->align(GridData::END, GridData::CENTER)->span(2, 1)->create());
    // The bar takes the parent's font before any button is created in it.
    composite->setFont(parent->getFont().get());
    createButtonsForButtonBar(composite.get());
    return composite;
}

namespace {
// Answers a name request for the icon label with the icon's meaning; other
// requests keep their usual answers.
class IconName final : public kit::kithelper::Object, public kit::accessibility::AccessibleAdapter {
public:
    explicit IconName(std::string name) : name_(std::move(name)) {}
    void getName(kit::accessibility::AccessibleEvent* e) override { e->result = name_; }

private:
    std::string name_;
};
}  // namespace

// The image is matched with == against each system icon, fetched anew, in the order error,
// warning, info, question. The first match supplies the message-table key, which is also the
// accessible name's key.
void IconAndMessageDialog::addAccessibleListeners(kit::widgets::Label* label, const Ref<kit::graphics::Image>& image) {
    const char* key = nullptr;
    if (image == getErrorImage())
        key = "error";
    else if (image == getWarningImage())
        key = "warning";
    else if (image == getInfoImage())
        key = "info";
    else if (image == getQuestionImage())
        key = "question";
    if (!key) return;  // another picture: left to the usual answer
    label->getAccessible()->addAccessibleListener(
        kit::kithelper::make<IconName>(kitx::ui::resource::UIResources::getString(key)).get());
}

// The display comes from the dialog's own live shell, else from the parent shell, else from the
// current thread. syncExec runs the lookup on that display's thread and waits for it. This is why
// the lambda can write to the local image by reference.
Ref<kit::graphics::Image> IconAndMessageDialog::getKITImage(int id) {
    Ref<kit::widgets::Display> display;
    if (getShell() && !getShell()->isDisposed())
        display = Ref<kit::widgets::Display>(getShell()->getDisplay());
    else if (auto* parent = getParentShell())
        display = Ref<kit::widgets::Display>(parent->getDisplay());
    else
        display = kit::widgets::Display::getCurrent();
    Ref<kit::graphics::Image> image;
    display->syncExec(
        kit::kithelper::Runnable::fromDelegate([&image, &display, id] { image = display->getSystemImage(id); }));
    return image;
}

// Nothing is cached: each of these getters goes through getKITImage and syncExec on every call.
Ref<kit::graphics::Image> IconAndMessageDialog::getErrorImage() { return getKITImage(KIT::ICON_ERROR); }
Ref<kit::graphics::Image> IconAndMessageDialog::getWarningImage() { return getKITImage(KIT::ICON_WARNING); }
Ref<kit::graphics::Image> IconAndMessageDialog::getInfoImage() { return getKITImage(KIT::ICON_INFORMATION); }
Ref<kit::graphics::Image> IconAndMessageDialog::getQuestionImage() { return getKITImage(KIT::ICON_QUESTION); }

}  // namespace kitx::ui::dialogs
