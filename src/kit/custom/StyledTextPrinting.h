// A print job of a styled text: a snapshot of the widget's text, styles and
// line attributes on the printer, printed page by page when run.
#pragma once

#include <climits>
#include <map>
#include <string>

#include "kit/custom/StyledText.h"
#include "kit/custom/StyledTextPrintOptions.h"
#include "kit/kithelper/Runnable.h"
#include "kit/printing/Printer.h"

namespace kit::graphics {
class FontData;
class GC;
}  // namespace kit::graphics

namespace kit::custom {

class StyledText::Printing : public kithelper::Runnable {
public:
    Printing(StyledText* styledText, Ref<printing::Printer> printer, Ref<StyledTextPrintOptions> options);

    void run() override;

    // The pages printed by the last run.
    [[nodiscard]] int getPageCount() const { return pagesPrinted_; }

protected:
    virtual void cacheLineData(StyledText* styledText);
    [[nodiscard]] virtual Ref<StyledTextContent> copyContent(StyledTextContent* source);
    virtual void dispose();
    virtual void init();
    virtual void print();
    virtual void printDecoration(int page, bool header, graphics::TextLayout* printLayout);
    virtual void printDecorationSegment(const std::string& segment, int alignment, int page, bool header,
                                        graphics::TextLayout* printLayout);
    virtual void printLine(int x, int y, graphics::GC* gc, graphics::Color* foreground, graphics::Color* background,
                           graphics::TextLayout* layout, graphics::TextLayout* printLayout, int index);

    graphics::Rectangle clientArea{0, 0, 0, 0};

private:
    template <typename R, typename Make>
    Ref<R> printerTwin(const Ref<R>& screen, Make makeTwin);
    Ref<graphics::Color> printerColor(const Ref<graphics::Color>& color);
    Ref<graphics::Font> printerFontOf(const Ref<graphics::Font>& font);
    void startPage(int page, graphics::TextLayout* printLayout);
    void endPage(int page, graphics::TextLayout* printLayout);

    Ref<printing::Printer> printer_;
    Ref<StyledTextRenderer> printerRenderer_;
    Ref<StyledTextPrintOptions> options_;
    Ref<graphics::FontData> fontData_;
    Ref<graphics::Font> printerFont_;
    std::map<Object*, Ref<Object>> resources_;  // screen colour or font -> its printer twin
    std::vector<Ref<Object>> screenResources_;  // keeps the map's keys alive
    int tabLength_ = 0;
    Ref<graphics::GC> gc_;
    int pageWidth_ = 0;
    int startPage_ = 1;
    int endPage_ = INT_MAX;
    int startLine_ = 0;
    int endLine_ = 0;
    int scope_ = printing::PrinterData::ALL_PAGES;
    graphics::Point selection_{0, 0};  // x = start, y = length, when printing the selection
    bool singleLine_ = false;
    bool mirrored_ = false;
    int lineSpacing_ = 0;
    int printMargin_ = 0;
    int lineHeight_ = 0;
    int pagesPrinted_ = 0;
};

}  // namespace kit::custom
