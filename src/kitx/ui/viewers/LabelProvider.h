// Label providers: what an element looks like in a viewer (text, image and,
// when the provider offers them, colours and font).
#pragma once

#include <string>
#include <vector>

#include "kit/graphics/Color.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/Image.h"
#include "kitx/core/runtime/ListenerList.h"

namespace kitx::ui::viewers {

using kit::kithelper::Object;
using kit::kithelper::Ref;

// Tells listeners that labels changed: of the listed elements, or of all when
// `elements` is absent.
class LabelProviderChangedEvent {
public:
    explicit LabelProviderChangedEvent(Object* source) : source_(source) {}
    LabelProviderChangedEvent(Object* source, std::vector<Ref<Object>> elements)
        : source_(source), elements_(std::move(elements)), hasElements_(true) {}
    Object* getSource() const { return source_; }
    bool hasElements() const { return hasElements_; }
    const std::vector<Ref<Object>>& getElements() const { return elements_; }

private:
    Object* source_;  // non-owning: the event lives while it is delivered
    std::vector<Ref<Object>> elements_;
    bool hasElements_ = false;
};

class ILabelProviderListener : public virtual Object {
public:
    virtual void labelProviderChanged(const LabelProviderChangedEvent& event) = 0;
};

class IBaseLabelProvider : public virtual Object {
public:
    virtual void addListener(const Ref<ILabelProviderListener>& listener) = 0;
    virtual void dispose() = 0;
    virtual bool isLabelProperty(const Object* element, const std::string& property) = 0;
    virtual void removeListener(const Ref<ILabelProviderListener>& listener) = 0;
};

class ILabelProvider : public virtual IBaseLabelProvider {
public:
    virtual Ref<kit::graphics::Image> getImage(const Object* element) = 0;
    virtual std::string getText(const Object* element) = 0;
};

// Null colours stand for the control's defaults.
class IColorProvider : public virtual Object {
public:
    virtual Ref<kit::graphics::Color> getForeground(const Object* element) = 0;
    virtual Ref<kit::graphics::Color> getBackground(const Object* element) = 0;
};

class IFontProvider : public virtual Object {
public:
    virtual Ref<kit::graphics::Font> getFont(const Object* element) = 0;
};

class BaseLabelProvider : public virtual IBaseLabelProvider {
public:
    void addListener(const Ref<ILabelProviderListener>& listener) override;
    // Forgets every listener.
    void dispose() override;
    // True: any property change may change a label.
    bool isLabelProperty(const Object* element, const std::string& property) override;
    void removeListener(const Ref<ILabelProviderListener>& listener) override;
    bool isListenerAttached() const { return !listeners_->isEmpty(); }

protected:
    // Each listener of the list as it was when the call began, inside its own
    // safe runnable.
    void fireLabelProviderChanged(const LabelProviderChangedEvent& event);

private:
    // By identity: two listeners that compare equal are still two listeners.
    Ref<kitx::core::runtime::ListenerList> listeners_ =
        kit::kithelper::make<kitx::core::runtime::ListenerList>(kitx::core::runtime::ListenerList::IDENTITY);
};

// The default: the element's text form and no image.
class LabelProvider : public BaseLabelProvider, public virtual ILabelProvider {
public:
    Ref<kit::graphics::Image> getImage(const Object* element) override;
    std::string getText(const Object* element) override;
};

}  // namespace kitx::ui::viewers
