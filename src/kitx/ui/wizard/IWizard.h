// A multi-page wizard, the pages it shows and the dialog that hosts it.
#pragma once

#include <string>
#include <vector>

#include "kit/kithelper/Object.h"
#include "kitx/ui/dialogs/IDialogSettings.h"

namespace kit::widgets {
class Composite;
class Control;
class Shell;
}  // namespace kit::widgets
namespace kit::graphics {
class Image;
class RGB;
}  // namespace kit::graphics

namespace kitx::ui::wizard {

using kit::kithelper::Ref;

// Declared ahead because IWizardPage::setWizard takes it; Wizard::addPage calls that on each page
// it appends.
class IWizard;

class IWizardPage : public kit::kithelper::Object {
public:
    // Wizard::createPageControls asserts getControl is non-null right after this call, so the
    // control must exist on return.
    virtual void createControl(kit::widgets::Composite* parent) = 0;
    virtual void dispose() = 0;
    virtual kit::widgets::Control* getControl() = 0;
    virtual std::string getName() = 0;
    // Wizard::canFinish answers false at the first page returning false here.
    virtual bool isPageComplete() = 0;
    virtual void setWizard(IWizard* wizard) = 0;
};

// Wizard::setWindowTitle calls updateWindowTitle on its host after storing the title, when a host
// is set.
class IWizardHost {
public:
    virtual ~IWizardHost() = default;
    virtual kit::widgets::Shell* getShell() = 0;
    virtual void updateWindowTitle() = 0;
};

class IWizard : public kit::kithelper::Object {
public:
    virtual void addPages() = 0;
    virtual bool canFinish() = 0;
    virtual void createPageControls(kit::widgets::Composite* parent) = 0;
    // Wizard's version disposes every page even when one throws, then frees its default image and
    // rethrows the first failure.
    virtual void dispose() = 0;
    virtual IWizardHost* getContainer() const = 0;
    virtual kit::graphics::Image* getDefaultPageImage() = 0;
    // Where the pages keep their settings; null when none was given.
    virtual Ref<kitx::ui::dialogs::IDialogSettings> getDialogSettings() = 0;
    // Wizard answers null for the last page or a page it does not hold; getPreviousPage does the
    // same for the first page.
    virtual Ref<IWizardPage> getNextPage(IWizardPage* page) = 0;
    virtual Ref<IWizardPage> getPage(const std::string& name) = 0;
    virtual int getPageCount() const = 0;
    virtual std::vector<Ref<IWizardPage>> getPages() const = 0;
    virtual Ref<IWizardPage> getPreviousPage(IWizardPage* page) = 0;
    virtual Ref<IWizardPage> getStartingPage() = 0;
    virtual const kit::graphics::RGB* getTitleBarColor() const = 0;
    virtual std::string getWindowTitle() const = 0;
    virtual bool isHelpAvailable() const = 0;
    virtual bool needsPreviousAndNextButtons() const = 0;
    virtual bool needsProgressMonitor() const = 0;
    virtual bool performCancel() = 0;
    virtual bool performFinish() = 0;
    virtual void setContainer(IWizardHost* container) = 0;
};

}  // namespace kitx::ui::wizard
