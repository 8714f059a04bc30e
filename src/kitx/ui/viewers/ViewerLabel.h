// The label of one item while a provider fills it: what it showed before,
// and what the provider set since, so that only changes reach the widget.
#pragma once

#include <optional>
#include <string>

#include "kit/graphics/Point.h"
#include "kitx/ui/viewers/LabelProvider.h"
#include "kitx/ui/viewers/TreePath.h"

namespace kitx::ui::viewers {

// Keeps each start value beside what the provider set, with one flag for the text and one for the
// image, so a set to null or nullopt counts as a change and can be told from no call. Colours,
// font and tooltip parts have no start value, so any non-null or present value counts as new.
class ViewerLabel : public Object {
public:
    // A nullopt text or null image means the item showed none; hasNewText and hasNewImage compare
    // against these.
    ViewerLabel(std::optional<std::string> initialText, Ref<kit::graphics::Image> initialImage)
        : startText_(std::move(initialText)), startImage_(std::move(initialImage)) {}

    // Once setImage was called its value wins, even when it is null.
    Ref<kit::graphics::Image> getImage() const { return imageUpdated_ ? newImage_ : startImage_; }
    // Marks the image as set even when it equals the start one; hasNewImage then compares the two.
    void setImage(Ref<kit::graphics::Image> image) {
        newImage_ = std::move(image);
        imageUpdated_ = true;
    }
    std::optional<std::string> getText() const { return textUpdated_ ? newText_ : startText_; }
    // setText(nullopt) clears the text: getText answers nullopt afterwards.
    void setText(std::optional<std::string> text) {
        newText_ = std::move(text);
        textUpdated_ = true;
    }
    virtual bool hasNewImage() const;
    virtual bool hasNewText() const;
    virtual bool hasNewBackground() const { return background_ != nullptr; }
    virtual bool hasNewForeground() const { return foreground_ != nullptr; }
    virtual bool hasNewFont() const { return font_ != nullptr; }
    virtual const Ref<kit::graphics::Color>& getBackground() const { return background_; }
    virtual void setBackground(Ref<kit::graphics::Color> color) { background_ = std::move(color); }
    virtual const Ref<kit::graphics::Font>& getFont() const { return font_; }
    virtual void setFont(Ref<kit::graphics::Font> font) { font_ = std::move(font); }
    virtual const Ref<kit::graphics::Color>& getForeground() const { return foreground_; }
    virtual void setForeground(Ref<kit::graphics::Color> color) { foreground_ = std::move(color); }
    // Only a flag kept for the caller; nothing here reads it.
    virtual void setHasPendingDecorations(bool pending) { pendingDecorations_ = pending; }
    virtual bool hasPendingDecorations() const { return pendingDecorations_; }
    virtual const std::optional<std::string>& getTooltipText() const { return tooltipText_; }
    virtual void setTooltipText(std::optional<std::string> text) { tooltipText_ = std::move(text); }
    // An empty string still counts as new tooltip text.
    virtual bool hasNewTooltipText() const { return tooltipText_.has_value(); }
    virtual const Ref<kit::graphics::Color>& getTooltipBackgroundColor() const { return tooltipBackground_; }
    virtual void setTooltipBackgroundColor(Ref<kit::graphics::Color> c) { tooltipBackground_ = std::move(c); }
    virtual bool hasNewTooltipBackgroundColor() const { return tooltipBackground_ != nullptr; }
    virtual const Ref<kit::graphics::Color>& getTooltipForegroundColor() const { return tooltipForeground_; }
    virtual void setTooltipForegroundColor(Ref<kit::graphics::Color> c) { tooltipForeground_ = std::move(c); }
    virtual bool hasNewTooltipForegroundColor() const { return tooltipForeground_ != nullptr; }
    virtual const std::optional<kit::graphics::Point>& getTooltipShift() const { return tooltipShift_; }
    virtual void setTooltipShift(std::optional<kit::graphics::Point> shift) { tooltipShift_ = std::move(shift); }
    virtual bool hasTooltipShift() const { return tooltipShift_.has_value(); }

private:
    // Read only while textUpdated_ is set; the same holds for newImage_ and imageUpdated_.
    std::optional<std::string> newText_;
    Ref<kit::graphics::Image> newImage_;
    bool imageUpdated_ = false;
    bool textUpdated_ = false;
    Ref<kit::graphics::Color> background_, foreground_;
    Ref<kit::graphics::Font> font_;
    // nullopt means the item had no text, which differs from an empty one: an empty start text
    // with an empty text set is no change.
    std::optional<std::string> startText_;
    Ref<kit::graphics::Image> startImage_;
    bool pendingDecorations_ = false;
    std::optional<std::string> tooltipText_;
    Ref<kit::graphics::Color> tooltipForeground_, tooltipBackground_;
    std::optional<kit::graphics::Point> tooltipShift_;
};

// Fills a whole label in one call, by element.
class IViewerLabelProvider : public virtual IBaseLabelProvider {
public:
    // The provider writes into the label; whatever it leaves unset keeps its start value through
    // getText and getImage.
    virtual void updateLabel(ViewerLabel& label, const Object* element) = 0;
};

// Fills a whole label in one call, by the item's path from the top.
class ITreePathLabelProvider : public virtual IBaseLabelProvider {
public:
    // The path's segments are at hand, so the label may depend on the ancestors as well as the
    // element.
    virtual void updateLabel(ViewerLabel& label, const TreePath* path) = 0;
};

}  // namespace kitx::ui::viewers
