/*
 * Builds the About dialog. The constructor records itself as the dialog constructed last and
 * fetches the shared icon and title picture, and show() builds one over the parent's shell and
 * opens it. The framework then calls configureShell, getInitialSize, getShellStyle and
 * createDialogArea. These set the window text from the configuration, fix the width, OR in
 * KIT::MIN, and lay out a two-column grid holding the "Home: " label and link. getInfoText
 * supplies the title area's message.
 */
#include "ql/dialog/AboutDialog.h"

#include "kit/KIT.h"
#include "kit/graphics/Image.h"
#include "kit/layout/GridLayout.h"
#include "kit/widgets/Composite.h"
#include "kit/widgets/Label.h"
#include "kit/widgets/Listener.h"
#include "kit/widgets/Shell.h"
#include "kit/zentavo/LinkText.h"
#include "kitx/ui/window/Window.h"
#include "ql/config/Config.h"
#include "ql/config/ImageManager.h"
#include "ql/texts/HiddenTexts.h"

namespace ql::dialog::AboutDialog {

using kit::KIT;
using kit::kithelper::make;
using kitx::ui::window::Window;
using ql::config::Config;

namespace {

// Held weakly, so instance() never keeps a closed dialog alive; each construction overwrites it.
WeakRef<AboutDialog>& lastConstructed() {
    static WeakRef<AboutDialog> dialog;
    return dialog;
}

// Fetched by the first dialog and kept for the rest of the program; the image
// manager owns them.
kit::graphics::Image* icon = nullptr;
kit::graphics::Image* titleImage = nullptr;

constexpr int kWidth = 450;
constexpr int kContentMargin = 10;  // margins and spacing of the "Home: " line

}  // namespace

AboutDialog::AboutDialog(Window* parent, Ref<Config> config)
    : TitleAreaDialog(parent ? parent->getShell() : nullptr),
      parentWindow_(parent),
      config_(config ? std::move(config) : make<Config>()) {
    lastConstructed() = WeakRef<AboutDialog>(this);
    auto& images = ql::config::ImageManager::ImageManager::getInstance();
    if (!icon) icon = images.getImage("soft32.ico");
    if (!titleImage) titleImage = images.getImage("download150.gif");
}

void AboutDialog::show(Window* parent, Ref<Config> config) {
    auto dialog = Window::construct<AboutDialog>(parent, std::move(config));
    dialog->open();
}

Ref<AboutDialog> AboutDialog::instance() { return lastConstructed().lock(); }

void AboutDialog::configureShell(kit::widgets::Shell* newShell) {
    TitleAreaDialog::configureShell(newShell);
    newShell->setText("About " + config_->getTitle());
    newShell->setImage(Ref<kit::graphics::Image>(icon));
}

kit::graphics::Point AboutDialog::getInitialSize() {
    auto size = TitleAreaDialog::getInitialSize();
    // Only the width is forced to 450; the height stays whatever the base dialog computed.
    size.x = kWidth;
    return size;
}

int AboutDialog::getShellStyle() const { return TitleAreaDialog::getShellStyle() | KIT::MIN; }

Ref<kit::widgets::Control> AboutDialog::createDialogArea(kit::widgets::Composite* parent) {
    auto area = TitleAreaDialog::createDialogArea(parent);
    // The base area is cast to a Composite to parent the grid, whose two columns put the label and
    // the link side by side.
    auto content = kit::widgets::Composite::create(kit::kithelper::cast<kit::widgets::Composite>(area).get(), 0);
    auto layout = make<kit::layout::GridLayout>(2, false);
    layout->marginWidth = kContentMargin;
    layout->marginHeight = kContentMargin;
    layout->horizontalSpacing = kContentMargin;
    layout->verticalSpacing = kContentMargin;
    content->setLayout(layout);

    setTitle("Freeware");
    setMessage(getInfoText());

    auto home = kit::widgets::Label::create(content.get(), KIT::LEFT);
    home->setText("Home: ");
    auto link = kit::zentavo::LinkText::create(content.get(), 0, texts::siteAddress());
    // Any button pressed on the link opens the site with the tracking query,
    // not the bare address the link shows.
    WeakRef<AboutDialog> weak(this);
    // The listener captures a weak reference, not this, so a mouse-down that arrives after the
    // dialog is released finds nothing and does nothing.
    link->addListener(KIT::MouseDown, kit::widgets::Listener::dgListener([weak](kit::widgets::Event*) {
                                          if (auto dialog = weak.lock()) dialog->onLinkClicked();
                                      }).get());

    setTitleImage(titleImage);
    return content;
}

void AboutDialog::onLinkClicked() { config_->openSite("AboutDialog"); }

std::string AboutDialog::getInfoText() {
    // "Name:" and "Date:" take two tabs and the longer labels one, so the four values line up.
    // Every line, the last included, ends in CR LF.
    return "Name:\t\t" + config_->getTitle() + "\r\nVersion:\t" + texts::aboutVersion() + "\r\nDate:\t\t" +
           texts::aboutDate() + "\r\nSupport:\t" + texts::aboutSupport() + "\r\n";
}

}  // namespace ql::dialog::AboutDialog
