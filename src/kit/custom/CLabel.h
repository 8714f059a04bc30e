// A label that draws itself: an optional image followed by text of one or
// more lines, aligned left, centred or right. Where the two do not fit, the
// image is left out and every line still too wide loses its middle to
// "..."; the whole text then serves as the tool tip. The background is a
// colour, a tiled image or a gradient; a bevelled border can be drawn. An
// '&' marks a mnemonic that gives the focus to the next sibling.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kit/KIT.h"
#include "kit/widgets/Canvas.h"
#include "kit/widgets/Event.h"

namespace kit::graphics {
class Color;
class Font;
class GC;
class Image;
class TextLayout;
}  // namespace kit::graphics
namespace kit::custom {

class CLabel : public widgets::Canvas {
public:
    static constexpr int GAP = 5;  // between the image and the text
    static constexpr int INDENT = 3;  // default indents
    static constexpr std::string_view ELLIPSIS = "...";
    // Every measurement and drawing: transparent, delimiters, tabs, mnemonics.
    static constexpr int DRAW_FLAGS = 1 | 2 | 4 | 8;
    static constexpr int SHADOW_IN = KIT::SHADOW_IN;
    static constexpr int SHADOW_OUT = KIT::SHADOW_OUT;
    static constexpr int SHADOW_NONE = KIT::SHADOW_NONE;

    enum class GradientDirection : bool { horizontal = false, vertical = true };

    static Ref<CLabel> create(widgets::Composite* parent, int style);
    [[nodiscard]] static int checkStyle(int style);

    int getStyle() const override;
    graphics::Point computeSize(int wHint, int hHint, bool changed) override;
    std::string getToolTipText() override;
    void setBackground(graphics::Color* color) override;
    void setFont(graphics::Font* font) override;
    void setToolTipText(std::string_view text) override;

    // The mnemonic character of `text`, lower-cased; 0 when none.
    virtual char32_t findMnemonic(std::string_view text);
    virtual int getAlignment();
    virtual Ref<graphics::Image> getImage();
    virtual std::string getText();
    // KIT::LEFT, RIGHT or CENTER; anything else raises error 5.
    virtual void setAlignment(int align);
    // A gradient of `colors` (null entries take the background) with one
    // stop per colour after the first, in percent; null colors clears it.
    virtual void setBackground(const std::vector<graphics::Color*>* colors, const std::vector<int>& percents,
                               GradientDirection direction = GradientDirection::horizontal);
    // A background tiled from the top left corner.
    virtual void setBackground(graphics::Image* image);
    virtual void setImage(graphics::Image* image);
    virtual void setText(std::string_view text);
    // `text` with its middle replaced by "..." so that it fits `width`.
    [[nodiscard]] virtual std::string shortenText(graphics::GC* gc, const std::string& text, int width);
    // `offset` moved back to the start of the cluster it falls in.
    [[nodiscard]] virtual int validateOffset(graphics::TextLayout* layout, int offset);

    // The size of the image and text block; the lines of a text.
    [[nodiscard]] graphics::Point getTotalSize(graphics::Image* image, const std::string& text);
    [[nodiscard]] static std::vector<std::string> splitString(const std::string& text);

protected:
    CLabel(widgets::Composite* owner, int requested);

    virtual void onDispose(widgets::Event* event);
    virtual void onMnemonic(widgets::Event* event);
    virtual void onPaint(widgets::Event* event);
    // Registers the answers to accessibility clients (CLabelAccessibility.cpp).
    void initAccessible();
    void paintBackground(graphics::GC* gc, const graphics::Rectangle& rect);
    void paintBorder(graphics::GC* gc, const graphics::Rectangle& rect);
    void drawBevelRect(graphics::GC* gc, int x, int y, int w, int h, graphics::Color* topleft,
                       graphics::Color* bottomright);

private:
    int align = KIT::LEFT;
    int hIndent = INDENT;
    int vIndent = INDENT;
    std::string text;
    Ref<graphics::Image> image;
    std::string appToolTipText;
    Ref<graphics::Image> backgroundImage;
    std::vector<Ref<graphics::Color>> gradientColors;  // empty: no gradient
    std::vector<int> gradientPercents;
    bool gradientVertical = false;
    Ref<graphics::Color> background;
};

}  // namespace kit::custom
