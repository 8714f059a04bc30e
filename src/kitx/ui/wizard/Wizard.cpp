#include "kitx/ui/wizard/Wizard.h"

#include <exception>

#include "kit/graphics/Image.h"
#include "kit/widgets/Control.h"
#include "kit/widgets/Shell.h"
#include "kitx/core/runtime/Assert.h"
#include "kitx/ui/resource/ImageDescriptor.h"
#include "kitx/ui/resource/ImageRegistry.h"
#include "kitx/ui/resource/ResourceManager.h"
#include "kitx/ui/resource/UIResources.h"

namespace kitx::ui::wizard {

using kitx::core::runtime::Assert;
using kitx::ui::resource::UIResources;

Wizard::Wizard()
    : defaultImageDescriptor_(UIResources::getImageRegistry()->getDescriptor("kitx.ui.wizard.Wizard.pageImage")) {}

Wizard::~Wizard() = default;

void Wizard::addPage(const Ref<IWizardPage>& page) {
    Assert::isLegalWithMessage(page != nullptr, "a wizard page");
    pages_.push_back(page);
    page->setWizard(this);
}

// The walks below go over a copy of the pages: a page's own code may add
// pages to the wizard while it is called, which moves the wizard's array.
bool Wizard::canFinish() {
    const auto pages = pages_;
    for (const auto& page : pages) {
        if (!page->isPageComplete()) return false;
    }
    return true;
}

void Wizard::createPageControls(kit::widgets::Composite* parent) {
    const auto pages = pages_;
    for (const auto& page : pages) {
        page->createControl(parent);
        Assert::isNotNull(page->getControl());
    }
}

void Wizard::dispose() {
    // Every page hears the dispose, and the image goes, even when a page's
    // code fails; the first failure is raised after.
    std::exception_ptr failure;
    const auto pages = pages_;
    for (const auto& page : pages) {
        try {
            page->dispose();
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    if (defaultImage_) {
        // Through the descriptor it was made from: the current one may have
        // been replaced since, and another holder's image made from it.
        UIResources::getManager()->destroyImage(defaultImageMadeFrom_);
        defaultImage_ = nullptr;
        defaultImageMadeFrom_ = nullptr;
    }
    if (failure) std::rethrow_exception(failure);
}

kit::graphics::Image* Wizard::getDefaultPageImage() {
    if (!defaultImage_) {
        defaultImage_ = UIResources::getManager()->createImageWithDefault(defaultImageDescriptor_);
        defaultImageMadeFrom_ = defaultImageDescriptor_;
    }
    return defaultImage_.get();
}

std::optional<size_t> Wizard::indexOf(IWizardPage* page) const {
    for (size_t i = 0; i < pages_.size(); ++i) {
        if (pages_[i].get() == page) return i;
    }
    return std::nullopt;
}

Ref<IWizardPage> Wizard::getNextPage(IWizardPage* page) {
    const std::optional<size_t> index = indexOf(page);
    if (!index || *index + 1 == pages_.size()) return nullptr;
    return pages_[*index + 1];
}

Ref<IWizardPage> Wizard::getPreviousPage(IWizardPage* page) {
    const std::optional<size_t> index = indexOf(page);
    if (!index || *index == 0) return nullptr;
    return pages_[*index - 1];
}

Ref<IWizardPage> Wizard::getPage(const std::string& name) {
    const auto pages = pages_;
    for (const auto& page : pages) {
        if (page->getName() == name) return page;
    }
    return nullptr;
}

kit::widgets::Shell* Wizard::getShell() { return container_ ? container_->getShell() : nullptr; }

void Wizard::setDefaultPageImageDescriptor(Ref<kitx::ui::resource::ImageDescriptor> descriptor) {
    defaultImageDescriptor_ = std::move(descriptor);
}

void Wizard::setWindowTitle(const std::string& title) {
    windowTitle_ = title;
    if (container_) container_->updateWindowTitle();
}

}  // namespace kitx::ui::wizard
