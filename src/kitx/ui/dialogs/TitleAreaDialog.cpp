/*
 * Builds a dialog whose top banner shows a title, a title image at the right, and a message with
 * an optional icon, above a work area holding the dialog and button areas. All parts are children
 * of one FormLayout composite: the banner's labels are attached to one another, and the work area
 * hangs below the banner's tallest control. setMessage remembers a message and its icon;
 * setErrorMessage shows an error in the same label with the error icon, and restores the
 * remembered message when the error is cleared. Each change rebuilds the icon and filler
 * attachments and lays the contents out again once the dialog area exists.
 */
#include "kitx/ui/dialogs/TitleAreaDialog.h"

#include <algorithm>

#include "kit/KIT.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/Image.h"
#include "kit/layout/FormAttachment.h"
#include "kit/layout/FormData.h"
#include "kit/layout/FormLayout.h"
#include "kit/layout/GridData.h"
#include "kit/layout/GridLayout.h"
#include "kit/widgets/Button.h"
#include "kit/widgets/Composite.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Label.h"
#include "kit/widgets/Listener.h"
#include "kit/widgets/Sash.h"
#include "kit/widgets/Shell.h"
#include "kit/widgets/Text.h"
#include "kitx/ui/resource/UIColors.h"
#include "kitx/ui/resource/UIResources.h"

namespace kitx::ui::dialogs {

using kit::KIT;
using kit::kithelper::make;
using kit::layout::FormAttachment;
using kit::layout::FormData;
using kit::layout::GridData;
using kit::layout::GridLayout;
using kit::widgets::Composite;
using kit::widgets::Control;
using kitx::ui::resource::UIColors;
using kitx::ui::resource::UIResources;

namespace {
constexpr int H_GAP_IMAGE = 5;  // pixels left of the message icon
constexpr int EDGE_TOP = 0x80;  // attach to the other control's top
constexpr int EDGE_BOTTOM = 0x400;  // ... its bottom
constexpr int EDGE_RIGHT = 0x20000;  // ... its right

// Attaches a side at a percentage of the parent plus a pixel offset. For example, at(100, 0) is
// the far edge.
Ref<FormAttachment> at(int percent, int offset) { return make<FormAttachment>(percent, offset); }
// Attaches a side to another control. Without an edge, -1 is passed and FormAttachment decides the
// edge; the EDGE_ values choose one explicitly.
Ref<FormAttachment> to(Control* c, int offset = 0, int edge = -1) {
    return make<FormAttachment>(Ref<kit::kithelper::Object>(c), offset, edge);
}
}  // namespace

// workArea_ exists before the title area is made, so the work area can be attached to the banner
// control returned by createTitleArea.
Ref<Control> TitleAreaDialog::createContents(Composite* parent) {
    auto contents = Composite::create(parent, 0);
    contents->setLayoutData(make<GridData>(GridData::FILL_BOTH));
    initializeDialogUnits(contents.get());
    contents->setLayout(make<kit::layout::FormLayout>());
    workArea_ = Composite::create(contents.get(), 0);
    auto grid = make<GridLayout>();
    grid->marginHeight = 0;
    grid->marginWidth = 0;
    grid->verticalSpacing = 0;
    workArea_->setLayout(grid);
    auto top = createTitleArea(contents.get());
    resetWorkAreaAttachments(top.get());
    workArea_->setFont(UIResources::getDialogFont().get());
    // Dialog units are measured again on workArea_ once it has the dialog font, so conversions in
    // createDialogArea and createButtonBar follow that font rather than the contents' font.
    initializeDialogUnits(workArea_.get());
    dialogArea_ = createDialogArea(workArea_.get());
    buttonBar_ = createButtonBar(workArea_.get());
    return contents;
}

// Each dimension is the larger of the default size and the minimum converted to pixels. For
// example, a default 420 px wide against a 500 px minimum opens 500 px wide.
kit::graphics::Point TitleAreaDialog::getInitialSize() {
    auto size = TrayDialog::getInitialSize();
    return kit::graphics::Point(std::max(convertHorizontalDLUsToPixels(MIN_WIDTH), size.x),
                                std::max(convertVerticalDLUsToPixels(MIN_HEIGHT), size.y));
}

// A zero-margin filling composite whose first child is a horizontal separator between the banner
// and the content. Subclass controls go below it.
Ref<Control> TitleAreaDialog::createDialogArea(Composite* parent) {
    auto composite = Composite::create(parent, 0);
    auto grid = make<GridLayout>();
    grid->marginHeight = grid->marginWidth = grid->verticalSpacing = grid->horizontalSpacing = 0;
    composite->setLayout(grid);
    composite->setLayoutData(make<GridData>(GridData::FILL_BOTH));
    composite->setFont(parent->getFont().get());
    auto separator = kit::widgets::Label::create(composite.get(), KIT::HORIZONTAL | KIT::SEPARATOR);
    separator->setLayoutData(make<GridData>(GridData::FILL_HORIZONTAL));
    return composite;
}

// The work area starts under the given banner control and fills the rest of the form to the left,
// right and bottom edges.
void TitleAreaDialog::resetWorkAreaAttachments(Control* top) {
    auto data = make<FormData>();
    data->top = to(top);
    data->left = at(0, 0);
    data->right = at(100, 0);
    data->bottom = at(100, 0);
    workArea_->setLayoutData(data);
}

Ref<Control> TitleAreaDialog::createTitleArea(Composite* parent) {
    // A new banner starts empty, also when the dialog is opened again: what
    // the last one showed is gone with it.
    message_.clear();
    errorMessage_.reset();
    messageImage_ = nullptr;
    showingError_ = false;
    // Standard spacings in pixels for this dialog's font, used as gaps between the banner's parts.
    const int v = convertVerticalDLUsToPixels(IDialogConstants::VERTICAL_SPACING);
    const int h = convertHorizontalDLUsToPixels(IDialogConstants::HORIZONTAL_SPACING);
    // The parent holds this listener and the dialog holds the shell around it: watch weakly.
    kit::kithelper::WeakRef<TitleAreaDialog> self(this);
    // Only titleAreaColor_ is disposed, since only it is created here from titleAreaRGB_. Banner
    // colours from UIColors are left alone.
    parent->addListener(KIT::Dispose, kit::widgets::Listener::dgListener([self](kit::widgets::Event*) {
                                          auto d = self.lock();
                                          if (d && d->titleAreaColor_) {
                                              d->titleAreaColor_->dispose();
                                              d->titleAreaColor_ = nullptr;
                                          }
                                      }).get());
    auto* display = parent->getDisplay();
    Ref<kit::graphics::Color> background, foreground;
    // With a custom RGB only the background is chosen; the foreground stays null when passed to
    // setColors.
    if (titleAreaRGB_) {
        titleAreaColor_ = kit::graphics::Color::create(display, *titleAreaRGB_);
        background = titleAreaColor_;
    } else {
        background = UIColors::getBannerBackground(display);
        foreground = UIColors::getBannerForeground(display);
    }
    parent->setBackground(background.get());

    titleImageLabel_ = kit::widgets::Label::create(parent, KIT::CENTER);
    titleImageLabel_->setBackground(background.get());
    // Without an image from setTitleImage, the default banner image is shown.
    titleImageLabel_->setImage(titleImage_ ? titleImage_.get()
                                           : UIResources::getImage("dialog_title_banner_image").get());
    auto imageData = make<FormData>();
    imageData->top = at(0, 0);
    imageData->right = at(100, 0);
    titleImageLabel_->setLayoutData(imageData);

    titleLabel_ = kit::widgets::Label::create(parent, KIT::LEFT);
    UIColors::setColors(titleLabel_.get(), foreground.get(), background.get());
    titleLabel_->setFont(UIResources::getBannerFont().get());
    // A blank gives the title label a line of height, which determineTitleImageLargest measures
    // before any setTitle.
    titleLabel_->setText(" ");
    auto titleData = make<FormData>();
    titleData->top = at(0, v);
    titleData->right = to(titleImageLabel_.get());
    titleData->left = at(0, h);
    titleLabel_->setLayoutData(titleData);

    messageImageLabel_ = kit::widgets::Label::create(parent, KIT::CENTER);
    messageImageLabel_->setBackground(background.get());
    messageLabel_ = kit::widgets::Text::create(parent, KIT::WRAP | KIT::READ_ONLY);
    UIColors::setColors(messageLabel_.get(), foreground.get(), background.get());
    messageLabel_->setText(" \n ");  // two lines, to measure
    messageLabel_->setFont(UIResources::getDialogFont().get());
    // The height of two lines in the dialog font is fixed here and used as the message's FormData
    // height, so longer messages wrap within two lines instead of growing the banner.
    messageLabelHeight_ = messageLabel_->computeSize(KIT::DEFAULT, KIT::DEFAULT, true).y;
    leftFillerLabel_ = kit::widgets::Label::create(parent, KIT::CENTER);
    leftFillerLabel_->setBackground(background.get());
    bottomFillerLabel_ = kit::widgets::Label::create(parent, KIT::CENTER);
    bottomFillerLabel_->setBackground(background.get());
    setLayoutsForNormalMessage(v, h);
    // The work area is attached under whichever is taller: the title image or the
    // title-plus-message column.
    determineTitleImageLargest();
    return titleImageLargest_ ? Ref<Control>(titleImageLabel_) : Ref<Control>(messageLabel_);
}

// Compares the title image height with title, gap, message height and gap. For example, title 20,
// gap 7 and message 36 give 70, so a 64 px image is not largest and the work area hangs under the
// message.
void TitleAreaDialog::determineTitleImageLargest() {
    const int v = convertVerticalDLUsToPixels(IDialogConstants::VERTICAL_SPACING);
    int titleY = titleImageLabel_->computeSize(KIT::DEFAULT, KIT::DEFAULT, true).y;
    int labelY = titleLabel_->computeSize(KIT::DEFAULT, KIT::DEFAULT, true).y + v + messageLabelHeight_ + v;
    titleImageLargest_ = titleY > labelY;
}

// The icon sits under the title, 5 px from the left. The message runs from the icon (h px gap) to
// the title image at its fixed height, and also ends at the image's bottom when the image is
// largest. The fillers, with the banner background, cover the space left of and below the icon.
void TitleAreaDialog::setLayoutsForNormalMessage(int v, int h) {
    auto imageData = make<FormData>();
    imageData->top = to(titleLabel_.get(), v);
    imageData->left = at(0, H_GAP_IMAGE);
    messageImageLabel_->setLayoutData(imageData);
    auto messageData = make<FormData>();
    messageData->top = to(titleLabel_.get(), v);
    messageData->right = to(titleImageLabel_.get());
    messageData->left = to(messageImageLabel_.get(), h);
    messageData->height = messageLabelHeight_;
    if (titleImageLargest_) messageData->bottom = to(titleImageLabel_.get(), 0, EDGE_BOTTOM);
    messageLabel_->setLayoutData(messageData);
    auto fillerData = make<FormData>();
    fillerData->left = at(0, h);
    fillerData->top = to(messageImageLabel_.get());
    fillerData->bottom = to(messageLabel_.get(), 0, EDGE_BOTTOM);
    bottomFillerLabel_->setLayoutData(fillerData);
    layoutLeftFiller();
}

void TitleAreaDialog::layoutLeftFiller() {
    auto leftData = make<FormData>();
    leftData->top = to(messageImageLabel_.get(), 0, EDGE_TOP);
    leftData->left = at(0, 0);
    leftData->bottom = to(messageImageLabel_.get(), 0, EDGE_BOTTOM);
    leftData->right = to(messageImageLabel_.get());
    leftFillerLabel_->setLayoutData(leftData);
}

// Ignored before the banner is built or after disposal; a null title clears the label.
void TitleAreaDialog::setTitle(const std::optional<std::string>& title) {
    if (!titleLabel_ || titleLabel_->isDisposed()) return;
    titleLabel_->setText(title.value_or(""));
}

// titleImage_ is kept even without a label, so the next createTitleArea uses it. A null image only
// hides the label. A real image re-measures and reattaches the work area under the taller control.
void TitleAreaDialog::setTitleImage(kit::graphics::Image* image) {
    titleImage_ = Ref<kit::graphics::Image>(image);
    if (!titleImageLabel_ || titleImageLabel_->isDisposed()) return;
    titleImageLabel_->setImage(image);
    titleImageLabel_->setVisible(image != nullptr);
    if (image) {
        determineTitleImageLargest();
        resetWorkAreaAttachments(titleImageLargest_ ? static_cast<Control*>(titleImageLabel_.get())
                                                    : messageLabel_.get());
    }
}

bool TitleAreaDialog::bannerExists() const { return messageLabel_ && !messageLabel_->isDisposed(); }

// Null text clears the message and removes the icon, whatever the type. MessageType::none shows
// text without an icon.
void TitleAreaDialog::setMessage(const std::optional<std::string>& text, MessageType type) {
    if (!bannerExists()) return;  // as the title: nothing to show it in
    Ref<kit::graphics::Image> image;
    if (text) {
        switch (type) {
        case MessageType::none: break;
        case MessageType::information: image = UIResources::getImage("dialog_messasge_info_image"); break;
        case MessageType::warning: image = UIResources::getImage("dialog_messasge_warning_image"); break;
        case MessageType::error: image = UIResources::getImage("dialog_message_error_image"); break;
        }
    }
    showMessage(text.value_or(""), image.get());
}

void TitleAreaDialog::showMessage(const std::string& newMessage, kit::graphics::Image* newImage) {
    // An identical text with the same image pointer changes nothing and triggers no relayout.
    if (newMessage == message_ && newImage == messageImage_.get()) return;
    message_ = newMessage;
    messageImage_ = Ref<kit::graphics::Image>(newImage);
    // The leading blank separates the icon from the text.
    const std::string shown = newImage ? " " + message_ : message_;
    if (showingError_) return;  // remembered; shown when the error is cleared
    updateMessage(shown);
    messageImageLabel_->setImage(newImage);
    setImageLabelVisible(newImage != nullptr);
    layoutForNewMessage();
}

void TitleAreaDialog::updateMessage(const std::string& text) {
    if (messageLabel_ && !messageLabel_->isDisposed()) messageLabel_->setText(text);
}

// Setting the same error again does nothing. Clearing it restores the remembered message and icon.
// A new error replaces only the text when one already shows, since the error icon is set just on
// the first switch to error.
void TitleAreaDialog::setErrorMessage(const std::optional<std::string>& error) {
    if (!bannerExists() || error == errorMessage_) return;
    errorMessage_ = error;
    if (!error) {
        showingError_ = false;
        updateMessage(messageImage_ ? " " + message_ : message_);
        messageImageLabel_->setImage(messageImage_.get());
        setImageLabelVisible(messageImage_ != nullptr);
    } else {
        updateMessage(" " + *error);
        if (!showingError_) {
            showingError_ = true;
            messageImageLabel_->setImage(UIResources::getImage("dialog_message_error_image").get());
            setImageLabelVisible(true);
        }
    }
    layoutForNewMessage();
}

// The fillers are shown and hidden with the icon, so no banner-coloured patch remains where no
// icon is.
void TitleAreaDialog::setImageLabelVisible(bool visible) {
    messageImageLabel_->setVisible(visible);
    bottomFillerLabel_->setVisible(visible);
    leftFillerLabel_->setVisible(visible);
}

// With neither an error nor a message icon, the normal layout is restored with the icon hidden.
// Otherwise the message touches the icon with no gap, and the leading blank in its text separates
// them.
void TitleAreaDialog::layoutForNewMessage() {
    const int v = convertVerticalDLUsToPixels(IDialogConstants::VERTICAL_SPACING);
    const int h = convertHorizontalDLUsToPixels(IDialogConstants::HORIZONTAL_SPACING);
    if (!errorMessage_ && !messageImage_) {
        setImageLabelVisible(false);
        setLayoutsForNormalMessage(v, h);
    } else {
        setImageLabelVisible(true);
        auto imageData = make<FormData>();
        imageData->left = at(0, H_GAP_IMAGE);
        imageData->top = to(titleLabel_.get(), v);
        messageImageLabel_->setLayoutData(imageData);
        auto fillerData = make<FormData>();
        fillerData->top = to(messageImageLabel_.get());
        fillerData->left = at(0, 0);
        fillerData->bottom = to(messageLabel_.get(), 0, EDGE_BOTTOM);
        fillerData->right = to(messageImageLabel_.get(), 0, EDGE_RIGHT);
        bottomFillerLabel_->setLayoutData(fillerData);
        layoutLeftFiller();
        auto messageData = make<FormData>();
        messageData->top = to(titleLabel_.get(), v);
        messageData->right = to(titleImageLabel_.get());
        messageData->left = to(messageImageLabel_.get(), 0);
        messageData->height = messageLabelHeight_;
        if (titleImageLargest_) messageData->bottom = to(titleImageLabel_.get(), 0, EDGE_BOTTOM);
        messageLabel_->setLayoutData(messageData);
    }
    // Layout is skipped until createContents has built the dialog area, and after the work area is
    // disposed.
    if (dialogArea_ && workArea_ && !workArea_->isDisposed()) workArea_->getParent()->layout();
}

// These read the widgets, not the stored fields. While an error shows, getShownMessage gives the
// error with its leading blank, for example " Disk full", not the remembered message.
std::string TitleAreaDialog::getShownMessage() const { return messageLabel_ ? messageLabel_->getText() : ""; }
kit::graphics::Image* TitleAreaDialog::getShownMessageImage() const {
    return messageImageLabel_ ? messageImageLabel_->getImage().get() : nullptr;
}
bool TitleAreaDialog::isMessageImageVisible() const { return messageImageLabel_ && messageImageLabel_->getVisible(); }
std::string TitleAreaDialog::getShownTitle() const { return titleLabel_ ? titleLabel_->getText() : ""; }

// Construction builds no widgets; createContents creates them when the shell is built.
TitleAreaDialog::TitleAreaDialog(kit::widgets::Shell* parentShell) : TrayDialog(parentShell) {}
TitleAreaDialog::~TitleAreaDialog() = default;

}  // namespace kitx::ui::dialogs
