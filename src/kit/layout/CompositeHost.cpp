// The layout host over a real composite: its children are controls.
#include "kit/layout/LayoutHost.h"
#include "kit/widgets/Composite.h"
#include "kit/widgets/Scrollable.h"

namespace kit::layout {
namespace {

class ControlChild final : public LayoutChild {
public:
    explicit ControlChild(Ref<widgets::Control> control) : control_(std::move(control)) {}

    graphics::Point computeSize(int wHint, int hHint, bool flushCache) override {
        return control_->computeSize(wHint, hHint, flushCache);
    }
    graphics::Point trim() override {
        if (auto* scrollable = dynamic_cast<widgets::Scrollable*>(control_.get())) {
            graphics::Rectangle rect = scrollable->computeTrim(0, 0, 0, 0);
            return {rect.width, rect.height};
        }
        int border = control_->getBorderWidth() * 2;
        return {border, border};
    }
    Ref<Object> getLayoutData() override { return control_->getLayoutData(); }
    void setLayoutData(Ref<Object> data) override { control_->setLayoutData(std::move(data)); }
    // A listener run by an earlier child's move or hiding may have disposed
    // this one: a disposed child is left out of the rest of the pass.
    void setBounds(int x, int y, int width, int height) override {
        if (!control_->isDisposed()) control_->setBounds(x, y, width, height);
    }
    bool getVisible() override { return control_->getVisible(); }
    void setVisible(bool visible) override {
        if (!control_->isDisposed()) control_->setVisible(visible);
    }
    Object* target() override { return control_.get(); }

private:
    Ref<widgets::Control> control_;
};

class CompositeHost final : public LayoutHost {
public:
    explicit CompositeHost(widgets::Composite* composite) : composite_(composite) {
        // Held for the pass: a listener run by a move may dispose a child.
        for (Ref<widgets::Control>& control : composite->getChildren())
            children_.push_back(std::make_unique<ControlChild>(std::move(control)));
        for (auto& child : children_) view_.push_back(child.get());
    }
    graphics::Rectangle getClientArea() override { return composite_->getClientArea(); }
    const std::vector<LayoutChild*>& getChildren() override { return view_; }
    bool isDisposed(Object* control) override {
        auto* widget = dynamic_cast<widgets::Widget*>(control);
        return widget && widget->isDisposed();
    }

private:
    Ref<widgets::Composite> composite_;
    std::vector<std::unique_ptr<ControlChild>> children_;
    std::vector<LayoutChild*> view_;
};

}  // namespace

std::unique_ptr<LayoutHost> hostFor(widgets::Composite* composite) {
    return std::make_unique<CompositeHost>(composite);
}

Ref<Object> layoutDataOf(widgets::Control* control) { return control ? control->getLayoutData() : nullptr; }

}  // namespace kit::layout
