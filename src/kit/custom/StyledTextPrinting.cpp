/*
 * Prints a styled text through a Printing job that holds a snapshot of it. The constructor copies
 * the content and line attributes into a printer-side renderer, converts colours, fonts and sizes
 * from screen to printer resolution, and reads the page range or selection. run() starts the
 * printer job. init() then sets the page area, header and footer space and the line range, print()
 * lays out each line and splits it across pages, and dispose() releases the GC, fonts, colours and
 * renderer. The print() overloads run a job at once on a fresh printer, or return the job as a
 * Runnable.
 */
#include "kit/custom/StyledTextPrinting.h"

#include <algorithm>
#include <cstdint>

#include "kit/kithelper/Saturating.h"
#include "kit/kithelper/Scopes.h"
#include "kit/KIT.h"
#include "kit/custom/DefaultContent.h"
#include "kit/custom/StyledTextEvent.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/FontData.h"
#include "kit/graphics/FontMetrics.h"
#include "kit/graphics/GC.h"
#include "kit/graphics/GlyphMetrics.h"
#include "kit/widgets/Display.h"

namespace kit::custom {

using graphics::Point;
using graphics::Rectangle;
using graphics::TextLayout;

namespace {

constexpr const char* DEFAULT_JOB_NAME = "Printing";

// A screen size in printer pixels: worked out wide (multiplication first),
// then held within int.
int toPrinter(int size, int printerDpi, int screenDpi) {
    // Example: size 10 at 600 printer dpi and 96 screen dpi gives 6000 / 96 = 62. A screen dpi of
    // 0 counts as 1.
    return kithelper::clampToInt(int64_t{size} * printerDpi / std::max(1, screenDpi));
}

}  // namespace

StyledText::Printing::Printing(StyledText* styledText, Ref<printing::Printer> printer,
                               Ref<StyledTextPrintOptions> options)
    : printer_(std::move(printer)), options_(std::move(options)) {
    // Widget state is read now, so a job run later keeps what the widget showed when the job was
    // made.
    mirrored_ = (styledText->getStyle() & KIT::MIRRORED) != 0;
    singleLine_ = styledText->isSingleLine();
    if (const Ref<printing::PrinterData> data = printer_->getPrinterData()) {
        scope_ = data->scope;
        if (scope_ == printing::PrinterData::PAGE_RANGE) {
            // A reversed range prints the same pages; page numbers start at 1.
            startPage_ = std::max(1, std::min(data->startPage, data->endPage));
            endPage_ = std::max(data->startPage, data->endPage);
        } else if (scope_ == printing::PrinterData::SELECTION) {
            // Held as start and length: init uses x + y - 1 as the last offset.
            selection_ = styledText->getSelectionRange();
        }
    }
    printerRenderer_ = make<StyledTextRenderer>(printer_.get());
    // The content is set before cacheLineData, which reads the lines from the renderer's content.
    printerRenderer_->setContent(copyContent(styledText->content_.get()));
    cacheLineData(styledText);
}

// Rebuilds the text line by line, appending each line at a running offset. Each line's text ends
// at the next line's start, so its delimiter comes along. The last line ends at the char count.
Ref<StyledTextContent> StyledText::Printing::copyContent(StyledTextContent* source) {
    auto content = make<DefaultContent>();
    int insertOffset = 0;
    const int lineCount = source->getLineCount();
    for (int i = 0; i < lineCount; ++i) {
        const int start = source->getOffsetAtLine(i);
        const int end = i < lineCount - 1 ? source->getOffsetAtLine(i + 1) : source->getCharCount();
        const std::string text = source->getTextRange(start, end - start);
        content->replaceTextRange(insertOffset, 0, text);
        insertOffset += static_cast<int>(text.size());
    }
    return content;
}

// One printer twin per screen resource, made on first use.
template <typename R, typename Make>
Ref<R> StyledText::Printing::printerTwin(const Ref<R>& screen, Make makeTwin) {
    // A null screen resource, such as a style without its own font, has no twin.
    if (!screen) return nullptr;
    // Keyed by the screen object's address. screenResources_ holds a reference to each screen
    // object used as a key.
    Ref<Object>& twin = resources_[screen.get()];
    if (!twin) {
        twin = makeTwin(*screen);
        screenResources_.push_back(screen);
    }
    return cast<R>(twin);
}

Ref<graphics::Color> StyledText::Printing::printerColor(const Ref<graphics::Color>& color) {
    return printerTwin(color, [&](graphics::Color& c) { return graphics::Color::create(printer_.get(), c.getRGB()); });
}

Ref<graphics::Font> StyledText::Printing::printerFontOf(const Ref<graphics::Font>& font) {
    return printerTwin(font,
                       [&](graphics::Font& f) { return graphics::Font::create(printer_.get(), f.getFontData()); });
}

// Copies the screen renderer's attributes first. When listeners supply line data, their
// backgrounds, segments, indent, alignment, justification, bullet and styles are then laid over
// line by line. Finally every background, indent, style and spacing is converted for the printer.
void StyledText::Printing::cacheLineData(StyledText* styledText) {
    StyledTextRenderer* renderer = printerRenderer_.get();
    styledText->renderer_->copyInto(renderer);
    fontData_ = styledText->getFont()->getFontData().front();
    tabLength_ = styledText->tabLength_;
    StyledTextContent* content = renderer->getContent().get();
    const int lineCount = content->getLineCount();
    const bool lineStyles = styledText->isListening(StyledTextEvent::LineGetStyle);
    // Segments from listeners count only where the text is bidirectional.
    const bool lineSegments = styledText->isBidi() && styledText->isListening(StyledTextEvent::LineGetSegments);
    if (lineStyles || lineSegments || styledText->isListening(StyledTextEvent::LineGetBackground)) {
        for (int i = 0; i < lineCount; ++i) {
            const std::string line = content->getLine(i);
            const int lineOffset = content->getOffsetAtLine(i);
            if (const Ref<StyledTextEvent> event = styledText->getLineBackgroundData(lineOffset, line);
                event && event->lineBackground)
                renderer->setLineBackground(i, 1, event->lineBackground);
            if (lineSegments)
                if (const std::optional<std::vector<int>> segments = styledText->getBidiSegments(lineOffset, line))
                    renderer->setLineSegments(i, 1, *segments);
            if (const Ref<StyledTextEvent> event = styledText->getLineStyleData(lineOffset, line)) {
                renderer->setLineIndent(i, 1, event->indent);
                renderer->setLineAlignment(i, 1, event->alignment);
                renderer->setLineJustify(i, 1, event->justify);
                renderer->setLineBullet(i, 1, event->bullet);
                if (!event->styles.empty()) {
                    std::vector<Ref<StyleRange>> styles;
                    // Clones, so that the conversions below do not change the listener's own
                    // styles.
                    for (const Ref<StyleRange>& s : event->styles) styles.push_back(s->clone());
                    // Ranges hold two numbers per style. On a count mismatch, the styles are
                    // passed without ranges and carry their own offsets.
                    if (event->ranges.size() == 2 * styles.size())
                        renderer->setStyleRanges(event->ranges, styles);
                    else
                        renderer->setStyleRanges(std::nullopt, styles);
                }
            }
        }
    }
    const Point screenDPI = styledText->getDisplay()->getDPI();
    const Point printerDPI = printer_->getDPI();
    for (int i = 0; i < lineCount; ++i) {
        // A line background stays only when printLineBackground is set, converted to a printer
        // colour. Otherwise it is removed.
        if (const Ref<graphics::Color> background = renderer->getLineBackground(i, nullptr)) {
            if (options_->printLineBackground)
                renderer->setLineBackground(i, 1, printerColor(background));
            else
                renderer->clearLineBackground(i, 1);
        }
        // Indents of 0 need no conversion and are skipped.
        if (const int indent = renderer->getLineIndent(i, 0); indent != 0)
            renderer->setLineIndent(i, 1, toPrinter(indent, printerDPI.x, screenDPI.x));
    }
    for (const Ref<StyleRange>& style :
         renderer->getStyleRanges(0, content->getCharCount(), StyledTextRenderer::Spans::separate)) {
        style->font = printerFontOf(style->font);
        // The font is always converted. Foreground and background are dropped to null unless the
        // options keep them.
        style->foreground = options_->printTextForeground ? printerColor(style->foreground) : nullptr;
        style->background = options_->printTextBackground ? printerColor(style->background) : nullptr;
        if (!options_->printTextFontStyle) style->fontStyle = KIT::NORMAL;
        style->rise = toPrinter(style->rise, printerDPI.y, screenDPI.y);
        if (const Ref<graphics::GlyphMetrics> metrics = style->metrics)
            style->metrics = make<graphics::GlyphMetrics>(toPrinter(metrics->ascent, printerDPI.y, screenDPI.y),
                                                          toPrinter(metrics->descent, printerDPI.y, screenDPI.y),
                                                          toPrinter(metrics->width, printerDPI.x, screenDPI.x));
    }
    lineSpacing_ = toPrinter(styledText->lineSpacing_, printerDPI.y, screenDPI.y);
    // The gap between line numbers and text: 3 screen pixels in printer pixels.
    if (options_->printLineNumbers) printMargin_ = toPrinter(3, printerDPI.x, screenDPI.x);
}

void StyledText::Printing::init() {
    const Rectangle trim = printer_->computeTrim(0, 0, 0, 0);
    const Point dpi = printer_->getDPI();
    printerFont_ = graphics::Font::create(printer_.get(), fontData_->getName(), fontData_->getHeight(), KIT::NORMAL);
    clientArea = printer_->getClientArea();
    // The full printable width is kept for centring header and footer segments.
    pageWidth_ = clientArea.width;
    // One inch from the edge of the paper.
    clientArea.x = dpi.x + trim.x;
    clientArea.y = dpi.y + trim.y;
    // Example: 600 dpi with trim.x of -50 gives x = 550, and a width of 5000 then shrinks by 550 +
    // trim.width.
    clientArea.width -= clientArea.x + trim.width;
    clientArea.height -= clientArea.y + trim.height;
    gc_ = graphics::GC::create(printer_.get(), mirrored_ ? KIT::RIGHT_TO_LEFT : KIT::LEFT_TO_RIGHT);
    gc_->setFont(printerFont_.get());
    printerRenderer_->setFont(printerFont_, tabLength_);
    lineHeight_ = printerRenderer_->getLineHeight();
    // A header and a footer take two lines each.
    if (options_->header) {
        // The header moves the text area down two lines, while the footer only shortens it.
        clientArea.y += 2 * lineHeight_;
        clientArea.height -= 2 * lineHeight_;
    }
    if (options_->footer) clientArea.height -= 2 * lineHeight_;
    startLine_ = 0;
    StyledTextContent* content = printerRenderer_->getContent().get();
    endLine_ = singleLine_ ? 0 : content->getLineCount() - 1;
    if (scope_ == printing::PrinterData::PAGE_RANGE) {
        // Pages before the range are skipped by their share of whole lines
        // (past the end of int for the last pages there are: no line at all;
        // none on a page whose header and footer leave no room).
        const int linesPerPage = std::max(0, clientArea.height / std::max(1, lineHeight_));
        startLine_ = kithelper::clampToInt(int64_t{startPage_ - 1} * linesPerPage);
    } else if (scope_ == printing::PrinterData::SELECTION) {
        startLine_ = content->getLineAtOffset(selection_.x);
        // An empty selection ends before it starts: no line, no page.
        endLine_ = selection_.y > 0 ? content->getLineAtOffset(selection_.x + selection_.y - 1) : startLine_ - 1;
    }
}

void StyledText::Printing::run() {
    // The snapshot went with the job that ran: a job runs once.
    if (!printerRenderer_) return;
    const std::string jobName = options_->jobName.value_or(DEFAULT_JOB_NAME);
    if (!printer_->startJob(&jobName)) return;
    pagesPrinted_ = 0;
    try {
        init();
        print();
    } catch (...) {
        // A failed job gives back what it made and ends the printer's job
        // with the pages printed so far, so that the printer takes the next
        // one (an aborted document leaves Wine's printer unable to start
        // another), and passes its failure on.
        dispose();
        printer_->endJob();
        throw;
    }
    // The success path follows the failure path's order: release first, then end the job.
    dispose();
    printer_->endJob();
}

// Each twin is disposed as a colour or a font. Members are nulled and maps cleared, so a later
// call finds nothing to release.
void StyledText::Printing::dispose() {
    if (gc_) gc_->dispose();
    gc_ = nullptr;
    for (auto& [screen, twin] : resources_) {
        if (auto color = cast<graphics::Color>(twin))
            color->dispose();
        else if (auto font = cast<graphics::Font>(twin))
            font->dispose();
    }
    resources_.clear();
    screenResources_.clear();
    if (printerFont_) printerFont_->dispose();
    printerFont_ = nullptr;
    if (printerRenderer_) printerRenderer_->dispose();
    printerRenderer_ = nullptr;
}

// Counts each started page and draws its header.
void StyledText::Printing::startPage(int page, TextLayout* printLayout) {
    printer_->startPage();
    ++pagesPrinted_;
    printDecoration(page, true, printLayout);
}

void StyledText::Printing::endPage(int page, TextLayout* printLayout) {
    // The footer is drawn before the printer closes the page.
    printDecoration(page, false, printLayout);
    printer_->endPage();
}

void StyledText::Printing::print() {
    const Ref<graphics::Color> background = gc_->getBackground();
    const Ref<graphics::Color> foreground = gc_->getForeground();
    int paintX = clientArea.x;
    int width = clientArea.width;
    int paintY = clientArea.y;
    // Wide: the page after the last one there is (INT_MAX) ends the job too.
    int64_t page = startPage_;
    const int pageBottom = clientArea.y + clientArea.height;
    // The GC's direction bits are passed to each line's layout.
    const int orientation = gc_->getStyle() & (KIT::RIGHT_TO_LEFT | KIT::LEFT_TO_RIGHT);
    Ref<TextLayout> printLayout;
    // The number layout is made only when numbers, a header or a footer need it. Otherwise it
    // stays null through every call.
    if (options_->printLineNumbers || options_->header || options_->footer) {
        printLayout = TextLayout::create(printer_.get());
        printLayout->setFont(printerFont_.get());
    }
    if (options_->printLineNumbers) {
        int numberingWidth = 0;
        const int count = endLine_ - startLine_ + 1;
        if (!options_->lineLabels.empty()) {
            const int labels = std::min(static_cast<int>(options_->lineLabels.size()), count);
            for (int i = startLine_; i < labels; ++i) {
                if (options_->lineLabels[static_cast<size_t>(i)].empty()) continue;
                printLayout->setText(options_->lineLabels[static_cast<size_t>(i)]);
                // The widest non-empty label sets the numbering width.
                numberingWidth = std::max(numberingWidth, printLayout->getBounds().width);
            }
        } else {
            // Without labels, a row of zeros as long as the line count's digits is measured.
            // Example: 250 lines measures "000".
            printLayout->setText(std::string(std::to_string(count).size(), '0'));
            numberingWidth = printLayout->getBounds().width;
        }
        // With the margin added, the numbering never takes more than the page width.
        numberingWidth = std::min(width, numberingWidth + printMargin_);
        paintX += numberingWidth;
        width -= numberingWidth;
    }
    // Every page shows at least one row, so a narrow page still ends.
    width = std::max(1, width);
    for (int i = startLine_; i <= endLine_ && page <= endPage_; ++i) {
        // A page begins whenever painting is back at the area's top.
        if (paintY == clientArea.y) startPage(static_cast<int>(page), printLayout.get());
        const LineLayout layout(*printerRenderer_,
                                printerRenderer_->getTextLayoutWith(i, orientation, width, lineSpacing_));
        // Lines without their own background use the GC's background.
        Ref<graphics::Color> lineBackground = printerRenderer_->getLineBackground(i, background);
        const int height = layout->getBounds().height;
        int paragraphBottom = paintY + height;
        if (paragraphBottom <= pageBottom) {
            printLine(paintX, paintY, gc_.get(), foreground.get(), lineBackground.get(), layout.get(),
                      printLayout.get(), i);
            paintY = paragraphBottom;
        } else {
            int lineCount = layout->getLineCount();
            // Visual lines are dropped from the paragraph's bottom until the rest fits. Example: 3
            // lines of 40 at paintY 950 with bottom 1000 and no spacing go from 1070 to 1030 to
            // 990, so 1 line fits and fitting is 40.
            while (paragraphBottom > pageBottom && lineCount > 0) {
                --lineCount;
                paragraphBottom -= layout->getLineBounds(lineCount).height + layout->getSpacing();
            }
            // When not one line fits, the whole paragraph moves to the next page, if that page is
            // in range.
            if (lineCount == 0) {
                endPage(static_cast<int>(page), printLayout.get());
                ++page;
                if (page <= endPage_) {
                    startPage(static_cast<int>(page), printLayout.get());
                    paintY = clientArea.y;
                    printLine(paintX, paintY, gc_.get(), foreground.get(), lineBackground.get(), layout.get(),
                              printLayout.get(), i);
                    paintY += height;
                }
            } else {
                // The lines that fit end this page; the rest continue on the next one.
                const int fitting = paragraphBottom - paintY;
                // The first part is printed clipped to the lines that fit.
                gc_->setClipping(clientArea.x, paintY, clientArea.width, fitting);
                printLine(paintX, paintY, gc_.get(), foreground.get(), lineBackground.get(), layout.get(),
                          printLayout.get(), i);
                gc_->setClippingRect(nullptr);
                endPage(static_cast<int>(page), printLayout.get());
                ++page;
                if (page <= endPage_) {
                    startPage(static_cast<int>(page), printLayout.get());
                    // On the next page, the paragraph is drawn shifted up by the part already
                    // printed and clipped to the rest, so its remaining lines start at the top.
                    // paintY then ends at the top plus the remaining height.
                    paintY = clientArea.y - fitting;
                    gc_->setClipping(clientArea.x, clientArea.y, clientArea.width, height - fitting);
                    printLine(paintX, paintY, gc_.get(), foreground.get(), lineBackground.get(), layout.get(),
                              printLayout.get(), i);
                    gc_->setClippingRect(nullptr);
                    paintY += height;
                }
            }
        }
    }
    // The last page is closed only if it is in range and something was printed on it.
    if (page <= endPage_ && paintY > clientArea.y) endPage(static_cast<int>(page), printLayout.get());
    if (printLayout) printLayout->dispose();
}

void StyledText::Printing::printLine(int x, int y, graphics::GC* gc, graphics::Color* foreground,
                                     graphics::Color* background, TextLayout* layout, TextLayout* printLayout,
                                     int index) {
    if (background) {
        const Rectangle rect = layout->getBounds();
        gc->setBackground(background);
        // The background fills the whole paragraph's bounds.
        gc->fillRectangle(x, y, rect.width, rect.height);
    }
    if (options_->printLineNumbers) {
        const Ref<graphics::FontMetrics> metrics = layout->getLineMetrics(0);
        // The number layout takes the first line's metrics, so the number shares its baseline. The
        // -1 values below reset the metrics afterwards.
        printLayout->setAscent(metrics->getAscent() + metrics->getLeading());
        printLayout->setDescent(metrics->getDescent());
        const std::vector<std::string>& labels = options_->lineLabels;
        if (!labels.empty()) {
            // Lines past the labels print no label.
            printLayout->setText(index < static_cast<int>(labels.size()) ? labels[static_cast<size_t>(index)] : "");
        } else {
            // Numbers are the line indices themselves, starting at 0.
            printLayout->setText(std::to_string(index));
        }
        const int numberingWidth = printLayout->getBounds().width;
        printLayout->draw(gc, x - printMargin_ - numberingWidth, y);
        printLayout->setAscent(-1);
        printLayout->setDescent(-1);
    }
    gc->setForeground(foreground);
    layout->draw(gc, x, y);
}

void StyledText::Printing::printDecoration(int page, bool header, TextLayout* printLayout) {
    const std::optional<std::string>& text = header ? options_->header : options_->footer;
    if (!text) return;
    // At most three segments; what follows a third separator is not printed.
    std::vector<std::string> segments;
    size_t from = 0;
    while (segments.size() < 3) {
        const size_t tab = text->find(StyledTextPrintOptions::SEPARATOR, from);
        segments.push_back(text->substr(from, tab == std::string::npos ? std::string::npos : tab - from));
        if (tab == std::string::npos) break;
        // Steps one character past the tab, since the separator is a single character.
        from = tab + 1;
    }
    const int alignments[] = {KIT::LEFT, KIT::CENTER, KIT::RIGHT};
    for (size_t i = 0; i < segments.size(); ++i)
        printDecorationSegment(segments[i], alignments[i], page, header, printLayout);
}

void StyledText::Printing::printDecorationSegment(const std::string& segment, int alignment, int page, bool header,
                                                  TextLayout* printLayout) {
    std::string text = segment;
    const std::string tag = StyledTextPrintOptions::PAGE_TAG;
    // Only the first page tag is replaced.
    if (const size_t at = text.find(tag); at != std::string::npos) text.replace(at, tag.size(), std::to_string(page));
    if (text.empty()) return;
    printLayout->setText(text);
    const int width = printLayout->getBounds().width;
    int x = clientArea.x;
    // Centring uses the full page width, while right alignment uses the text area's right edge.
    if (alignment == KIT::CENTER)
        x = (pageWidth_ - width) / 2;
    else if (alignment == KIT::RIGHT)
        x = clientArea.x + clientArea.width - width;
    // The header sits two lines above the text area, in the space init reserved. The footer sits
    // one line below the area's bottom.
    const int y = header ? clientArea.y - 2 * lineHeight_ : clientArea.y + clientArea.height + lineHeight_;
    printLayout->draw(gc_.get(), x, y);
}

// Prints at once on a fresh default printer, keeping colours, font styles and line backgrounds.
void StyledText::print() {
    checkWidget();
    const Ref<printing::Printer> printer = printing::Printer::create();
    auto options = make<StyledTextPrintOptions>();
    options->printTextForeground = options->printTextBackground = true;
    options->printTextFontStyle = options->printLineBackground = true;
    // The printer goes whether or not the job ran through.
    kithelper::OnExit disposer([printer = printer.get()] { printer->dispose(); });
    make<Printing>(this, printer, options)->run();
}

Ref<kithelper::Runnable> StyledText::print(printing::Printer* printer) {
    checkWidget();
    if (!printer) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    auto options = make<StyledTextPrintOptions>();
    options->printTextForeground = options->printTextBackground = true;
    options->printTextFontStyle = options->printLineBackground = true;
    // Uses the same defaults as print(), but returns the job without running it.
    return print(printer, options.get());
}

Ref<kithelper::Runnable> StyledText::print(printing::Printer* printer, StyledTextPrintOptions* options) {
    checkWidget();
    if (!printer || !options) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    // The snapshot is taken here, in the constructor. The caller runs the returned job, and later
    // edits to the widget do not reach it.
    return make<Printing>(this, Ref<printing::Printer>(printer), Ref<StyledTextPrintOptions>(options));
}

}  // namespace kit::custom
