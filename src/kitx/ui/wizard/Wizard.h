// The model of a multi-page wizard: its ordered pages, navigation between
// them, the default page image and the flags for the dialog that shows it.
// Subclasses add their pages and supply finishing.
#pragma once

#include <optional>

#include "kit/graphics/RGB.h"
#include "kitx/ui/wizard/IWizard.h"

namespace kitx::ui::resource {
class ImageDescriptor;
}

namespace kitx::ui::wizard {

class Wizard : public IWizard {
public:
    ~Wizard() override;

    // A null page raises IllegalArgumentException.
    virtual void addPage(const Ref<IWizardPage>& page);
    void addPages() override {}
    // True when every page is complete (so also without pages).
    bool canFinish() override;
    void createPageControls(kit::widgets::Composite* parent) override;
    void dispose() override;
    IWizardHost* getContainer() const override { return container_; }
    kit::graphics::Image* getDefaultPageImage() override;
    Ref<kitx::ui::dialogs::IDialogSettings> getDialogSettings() override { return dialogSettings_; }
    Ref<IWizardPage> getNextPage(IWizardPage* page) override;
    Ref<IWizardPage> getPage(const std::string& name) override;
    int getPageCount() const override { return static_cast<int>(pages_.size()); }
    std::vector<Ref<IWizardPage>> getPages() const override { return pages_; }
    Ref<IWizardPage> getPreviousPage(IWizardPage* page) override;
    virtual kit::widgets::Shell* getShell();
    Ref<IWizardPage> getStartingPage() override { return pages_.empty() ? nullptr : pages_.front(); }
    const kit::graphics::RGB* getTitleBarColor() const override { return titleBarColor_ ? &*titleBarColor_ : nullptr; }
    std::string getWindowTitle() const override { return windowTitle_; }
    bool isHelpAvailable() const override { return helpAvailable_; }
    bool needsPreviousAndNextButtons() const override { return forcePreviousAndNextButtons_ || pages_.size() > 1; }
    bool needsProgressMonitor() const override { return needsProgressMonitor_; }
    bool performCancel() override { return true; }
    // Non-owning: the host outlives the wizard it shows.
    void setContainer(IWizardHost* container) override { container_ = container; }
    virtual void setDefaultPageImageDescriptor(Ref<kitx::ui::resource::ImageDescriptor> descriptor);
    virtual void setDialogSettings(Ref<kitx::ui::dialogs::IDialogSettings> settings) {
        dialogSettings_ = std::move(settings);
    }
    virtual void setForcePreviousAndNextButtons(bool value) { forcePreviousAndNextButtons_ = value; }
    virtual void setHelpAvailable(bool value) { helpAvailable_ = value; }
    virtual void setNeedsProgressMonitor(bool value) { needsProgressMonitor_ = value; }
    // No colour (nullopt) lets the host use its own.
    virtual void setTitleBarColor(std::optional<kit::graphics::RGB> color) { titleBarColor_ = color; }
    // Asks the host to show the new title.
    virtual void setWindowTitle(const std::string& title);

protected:
    Wizard();

private:
    // The page's position among the pages; none when it is not one of them.
    std::optional<size_t> indexOf(IWizardPage* page) const;

    IWizardHost* container_ = nullptr;
    std::vector<Ref<IWizardPage>> pages_;
    bool needsProgressMonitor_ = false;
    bool forcePreviousAndNextButtons_ = false;
    bool helpAvailable_ = false;
    Ref<kit::graphics::Image> defaultImage_;
    Ref<kitx::ui::resource::ImageDescriptor> defaultImageDescriptor_;
    Ref<kitx::ui::resource::ImageDescriptor> defaultImageMadeFrom_;  // what releases defaultImage_
    std::optional<kit::graphics::RGB> titleBarColor_;
    std::string windowTitle_;
    Ref<kitx::ui::dialogs::IDialogSettings> dialogSettings_;
};

}  // namespace kitx::ui::wizard
