// Printing a styled text on the spooler's PDF printer (the test script
// starts CUPS); the pages are watched through the job's own operations, and
// styled_text_pdf_check looks at the printed file.
#include <gtest/gtest.h>

#include <windows.h>
#include <winspool.h>

#include <string>
#include <tuple>
#include <vector>

#include "../../support/KitErrors.h"
#include "../widgets/WidgetTestSupport.h"
#include "kit/custom/StyledText.h"
#include "kit/custom/StyledTextPrinting.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/GC.h"
#include "kit/internal/win32/OS.h"
#include "support/PrintJob.h"

namespace kit::custom {
namespace {

using kit_test::errorCode;
using widgets::test::WidgetFixture;

// Records what the job prints while printing it.
class RecordingJob : public StyledText::Printing {
public:
    using Printing::Printing;
    struct Decoration {
        int page;
        bool header;
        int alignment;
        std::string segment;
    };
    std::vector<Decoration> decorations;
    std::vector<std::pair<int, int>> lines;  // (line index, y)
    int top() const { return clientArea.y; }

protected:
    void printDecorationSegment(const std::string& segment, int alignment, int page, bool header,
                                graphics::TextLayout* printLayout) override {
        decorations.push_back({page, header, alignment, segment});
        Printing::printDecorationSegment(segment, alignment, page, header, printLayout);
    }
    void printLine(int x, int y, graphics::GC* gc, graphics::Color* foreground, graphics::Color* background,
                   graphics::TextLayout* layout, graphics::TextLayout* printLayout, int index) override {
        lines.emplace_back(index, y);
        Printing::printLine(x, y, gc, foreground, background, layout, printLayout, index);
    }
};

struct StyledTextPrinting : WidgetFixture {
    void SetUp() override {
        WidgetFixture::SetUp();
        text = StyledText::create(shell.get(), 0);
        // Wine reads the spooler's printers, and the default one, when they are first listed.
        DWORD needed = 0;
        DWORD count = 0;
        EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &count);
        printer = printing::Printer::create();
    }
    void TearDown() override {
        printer->dispose();
        WidgetFixture::TearDown();
    }
    Ref<StyledText> text;
    Ref<printing::Printer> printer;
};

TEST_F(StyledTextPrinting, PagesGetTheirLinesHeadersAndNumberedFooters) {
    std::string lines;
    for (int i = 0; i < 150; ++i) lines += "line " + std::to_string(i) + "\r\n";
    text->setText(lines);
    auto red = graphics::Color::create(display.get(), 255, 0, 0);
    text->setStyleRange(make<StyleRange>(0, 4, red, nullptr, KIT::BOLD));
    auto options = make<StyledTextPrintOptions>();
    options->jobName = qltest::printJobName("ql-styled-text");
    options->header = "left\tmiddle\tright\tdropped";
    options->footer = "Page <page>";
    options->printTextForeground = true;
    auto job = make<RecordingJob>(text.get(), printer, options);
    job->run();
    const int pages = job->getPageCount();
    ASSERT_GE(pages, 2);
    // Every line once, in order; the text starts at the top of each page.
    ASSERT_EQ(job->lines.size(), 151u);
    for (int i = 0; i <= 150; ++i) EXPECT_EQ(job->lines[static_cast<size_t>(i)].first, i);
    int pageStarts = 0;
    for (const auto& [index, y] : job->lines) pageStarts += y == job->top();
    EXPECT_EQ(pageStarts, pages);
    // Three header segments per page (the fourth is dropped), one footer with its number.
    std::vector<std::tuple<int, bool, int, std::string>> seen;
    for (const auto& d : job->decorations) seen.emplace_back(d.page, d.header, d.alignment, d.segment);
    std::vector<std::tuple<int, bool, int, std::string>> expected;
    for (int page = 1; page <= pages; ++page) {
        expected.emplace_back(page, true, KIT::LEFT, "left");
        expected.emplace_back(page, true, KIT::CENTER, "middle");
        expected.emplace_back(page, true, KIT::RIGHT, "right");
        expected.emplace_back(page, false, KIT::LEFT, "Page <page>");
    }
    EXPECT_EQ(seen, expected);
    // The widget's text was copied: the job does not see later changes.
    EXPECT_EQ(errorCode([&] { (void)text->print(nullptr); }), 4);
}

TEST_F(StyledTextPrinting, AParagraphCrossingThePageEndContinuesOnTheNext) {
    std::string text40;
    for (int i = 0; i < 40; ++i) text40 += "short\r\n";
    std::string paragraph;
    for (int i = 0; i < 2500; ++i) paragraph += "word" + std::to_string(i) + " ";
    text->setText(text40 + paragraph);
    auto options = make<StyledTextPrintOptions>();
    options->printLineNumbers = true;
    // This job goes to a file of its own, removed after.
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    const std::wstring file = std::wstring(folder) + L"ql-styled-text-split.prn";
    auto data = printing::Printer::getDefaultPrinterData();
    data->toFile = true;
    data->outputFileName = internal::win32::OS::fromWide(file.c_str());
    auto toFile = printing::Printer::create(data.get());
    auto job = make<RecordingJob>(text.get(), toFile, options);
    job->run();
    toFile->dispose();
    DeleteFileW(file.c_str());
    ASSERT_GE(job->getPageCount(), 2);
    std::vector<int> ys;
    for (const auto& [index, y] : job->lines)
        if (index == 40) ys.push_back(y);
    // Printed at the end of the first page and again, shifted up, at the top of the next.
    ASSERT_EQ(ys.size(), 2u);
    EXPECT_GT(ys[0], job->top());
    EXPECT_LT(ys[1], job->top());
}

}  // namespace
}  // namespace kit::custom
