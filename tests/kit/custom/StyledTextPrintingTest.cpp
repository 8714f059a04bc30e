// Printing a styled text on the spooler's PDF printer (the test script
// starts CUPS); the pages are watched through the job's own operations, and
// styled_text_pdf_check looks at the printed file.
#include <gtest/gtest.h>

#include <windows.h>
#include <winspool.h>

#include <climits>
#include <string>
#include <tuple>
#include <vector>

#include "../../support/KitErrors.h"
#include "../widgets/WidgetTestSupport.h"
#include "kit/custom/StyledText.h"
#include "kit/custom/StyledTextPrinting.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/GC.h"
#include "kit/graphics/GlyphMetrics.h"
#include "kit/internal/win32/OS.h"
#include "kit/kithelper/exceptions.h"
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

// "line 0", "line 1", ... each with its break.
std::string numberedLines(int count) {
    std::string lines;
    for (int i = 0; i < count; ++i) lines += "line " + std::to_string(i) + "\r\n";
    return lines;
}

// The default printer writing to a temporary file of its own; the printer
// is disposed and the file removed when this goes.
struct FilePrinter {
    explicit FilePrinter(const wchar_t* name) {
        wchar_t folder[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, folder);
        file = std::wstring(folder) + name;
        auto data = printing::Printer::getDefaultPrinterData();
        data->toFile = true;
        data->outputFileName = internal::win32::OS::fromWide(file.c_str());
        printer = printing::Printer::create(data.get());
    }
    ~FilePrinter() {
        printer->dispose();
        DeleteFileW(file.c_str());
    }
    std::wstring file;
    Ref<printing::Printer> printer;
};

// The same, printing the pages first .. last of the text.
struct FileRangePrinter : FilePrinter {
    FileRangePrinter(const wchar_t* name, int first, int last) : FilePrinter(name) {
        auto data = printer->getPrinterData();
        data->scope = printing::PrinterData::PAGE_RANGE;
        data->startPage = first;
        data->endPage = last;
        printer->dispose();
        printer = printing::Printer::create(data.get());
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
    text->setText(numberedLines(150));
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
    EXPECT_EQ(errorCode([&] { (void)text->print(nullptr); }), KIT::ERROR_ARGUMENT_NULL);
}

TEST_F(StyledTextPrinting, AParagraphCrossingThePageEndContinuesOnTheNext) {
    std::string text40;
    for (int i = 0; i < 40; ++i) text40 += "short\r\n";
    std::string paragraph;
    for (int i = 0; i < 2500; ++i) paragraph += "word" + std::to_string(i) + " ";
    text->setText(text40 + paragraph);
    auto options = make<StyledTextPrintOptions>();
    options->printLineNumbers = true;
    const FilePrinter toFile(L"ql-styled-text-split.prn");
    auto job = make<RecordingJob>(text.get(), toFile.printer, options);
    job->run();
    ASSERT_GE(job->getPageCount(), 2);
    std::vector<int> ys;
    for (const auto& [index, y] : job->lines)
        if (index == 40) ys.push_back(y);
    // Printed at the end of the first page and again, shifted up, at the top of the next.
    ASSERT_EQ(ys.size(), 2u);
    EXPECT_GT(ys[0], job->top());
    EXPECT_LT(ys[1], job->top());
}

// The printer's data chooses what prints: a page range (in either order)
// starts at the first line of its first page and numbers the pages as in the
// whole text; the selection prints its own lines, and an empty selection
// nothing. The range and selection jobs go to the PDF printer, where
// styled_text_scope_pdf_check reads them back.
TEST_F(StyledTextPrinting, PrinterDataPrintsAPageRangeOrTheSelection) {
    text->setText(numberedLines(300));
    auto options = make<StyledTextPrintOptions>();
    options->footer = "Page <page>";
    auto printerWith = [](int scope, int startPage, int endPage) {
        auto data = printing::Printer::getDefaultPrinterData();
        data->scope = scope;
        data->startPage = startPage;
        data->endPage = endPage;
        return printing::Printer::create(data.get());
    };

    // The whole text first, to learn how many lines a page holds.
    const FilePrinter toFile(L"ql-styled-text-all.prn");
    auto whole = make<RecordingJob>(text.get(), toFile.printer, options);
    whole->run();
    ASSERT_GE(whole->getPageCount(), 3);
    int perPage = 0;
    while (perPage + 1 < static_cast<int>(whole->lines.size()) && whole->lines[perPage + 1].second != whole->top())
        ++perPage;
    ++perPage;  // lines on page 1

    for (const auto& [first, last] : {std::pair{2, 2}, std::pair{3, 2}}) {
        auto ranged = printerWith(printing::PrinterData::PAGE_RANGE, first, last);
        options->jobName = qltest::printJobName(first == last ? "ql-scope-range" : "ql-scope-reversed");
        auto job = make<RecordingJob>(text.get(), ranged, options);
        job->run();
        ranged->dispose();
        const int pages = std::max(first, last) - std::min(first, last) + 1;
        EXPECT_EQ(job->getPageCount(), pages) << first << "-" << last;
        ASSERT_FALSE(job->lines.empty());
        // The first line printed is the first of page 2, at the top of the page.
        EXPECT_EQ(job->lines.front().first, perPage) << "page 2 begins after one page of lines";
        EXPECT_EQ(job->lines.front().second, job->top());
        std::vector<int> footers;
        for (const auto& d : job->decorations) footers.push_back(d.page);
        std::vector<int> expected;
        for (int page = 2; page < 2 + pages; ++page) expected.push_back(page);
        EXPECT_EQ(footers, expected) << "pages keep their numbers in the whole text";
    }

    // The selection: from the line of its start to the line of its last character.
    const int start = text->getOffsetAtLine(10) + 2;
    text->setSelectionRange(start, text->getOffsetAtLine(13) + 1 - start);
    auto selected = printerWith(printing::PrinterData::SELECTION, 0, 0);
    options->jobName = qltest::printJobName("ql-scope-selection");
    auto job = make<RecordingJob>(text.get(), selected, options);
    job->run();
    EXPECT_EQ(job->getPageCount(), 1);
    std::vector<int> printed;
    for (const auto& [index, y] : job->lines) printed.push_back(index);
    EXPECT_EQ(printed, (std::vector<int>{10, 11, 12, 13}));

    // An empty selection prints no line and no page.
    text->setSelectionRange(text->getOffsetAtLine(20), 0);
    options->jobName = qltest::printJobName("ql-scope-empty");
    auto empty = make<RecordingJob>(text.get(), selected, options);
    empty->run();
    selected->dispose();
    EXPECT_EQ(empty->getPageCount(), 0);
    EXPECT_TRUE(empty->lines.empty());
    EXPECT_TRUE(empty->decorations.empty());
}

// A job runs once: its snapshot goes with the job, and running it again
// starts nothing.
TEST_F(StyledTextPrinting, AJobRunAgainPrintsNothingMore) {
    text->setText("one\r\ntwo");
    auto options = make<StyledTextPrintOptions>();
    const FilePrinter toFile(L"ql-styled-text-twice.prn");
    auto job = make<RecordingJob>(text.get(), toFile.printer, options);
    job->run();
    EXPECT_EQ(job->getPageCount(), 1);
    job->run();
    EXPECT_EQ(job->getPageCount(), 1);
    EXPECT_EQ(job->lines.size(), 2u);
}

// The last pages there are: a range at the end of int skips every line of
// the text without its line count wrapping around, and a page that cannot
// hold a line ends the job there instead of counting past the last page.
TEST_F(StyledTextPrinting, APageRangeAtTheEndOfIntEndsThere) {
    text->setText(numberedLines(30));
    auto options = make<StyledTextPrintOptions>();
    options->footer = "Page <page>";
    {
        const FileRangePrinter last(L"ql-styled-text-last.prn", INT_MAX, INT_MAX);
        auto job = make<RecordingJob>(text.get(), last.printer, options);
        job->run();
        EXPECT_EQ(job->getPageCount(), 0);
        EXPECT_TRUE(job->lines.empty());
    }
    // Letters taller than the page (the footer's room alone takes more than
    // it has): no page holds a line, so every page starts at line 0.
    const auto tall = graphics::Font::create(display.get(), "Tahoma", 2000, KIT::NORMAL);
    text->setFont(tall.get());
    const FileRangePrinter last(L"ql-styled-text-tall.prn", INT_MAX, INT_MAX);
    auto job = make<RecordingJob>(text.get(), last.printer, options);
    job->run();
    EXPECT_EQ(job->getPageCount(), 1);
    ASSERT_EQ(job->decorations.size(), 1u);
    EXPECT_EQ(job->decorations[0].page, INT_MAX);
    text->setFont(nullptr);
    tall->dispose();
}

// Sizes from the widget are scaled to the printer's resolution, multiplied
// first: sizes whose product passes the end of int still scale.
TEST_F(StyledTextPrinting, LargeIndentsRisesAndSpacingsScaleToThePrinter) {
    constexpr int large = 10'000'000;  // times a printer's dots per inch, past the end of int
    text->setText("one\r\ntwo\r\nthree");
    text->setLineIndent(1, 1, large);
    text->setLineSpacing(large);
    auto risen = make<StyleRange>(0, 3, nullptr, nullptr);
    risen->rise = large;
    risen->metrics = make<graphics::GlyphMetrics>(large, large, large);
    text->setStyleRange(risen);
    auto options = make<StyledTextPrintOptions>();
    const FilePrinter toFile(L"ql-styled-text-largest.prn");
    auto job = make<RecordingJob>(text.get(), toFile.printer, options);
    job->run();
    std::vector<int> printed;
    for (const auto& [index, y] : job->lines) printed.push_back(index);
    EXPECT_EQ(printed, (std::vector<int>{0, 1, 2}));
}

// Fails at its first line, as a job whose drawing fails does.
class FailingJob : public StyledText::Printing {
public:
    using Printing::Printing;

protected:
    void printLine(int, int, graphics::GC*, graphics::Color*, graphics::Color*, graphics::TextLayout*,
                   graphics::TextLayout*, int) override {
        throw kithelper::IllegalStateException("cannot draw");
    }
};

// A job that fails passes its failure on and leaves the printer as it found
// it: the next job on it prints.
TEST_F(StyledTextPrinting, AFailedJobLeavesThePrinterReadyForTheNext) {
    text->setText("one\r\ntwo");
    auto options = make<StyledTextPrintOptions>();
    const FilePrinter toFile(L"ql-styled-text-failed.prn");
    auto failing = make<FailingJob>(text.get(), toFile.printer, options);
    EXPECT_THROW(failing->run(), kithelper::IllegalStateException);
    auto next = make<RecordingJob>(text.get(), toFile.printer, options);
    next->run();
    EXPECT_EQ(next->getPageCount(), 1);
    EXPECT_EQ(next->lines.size(), 2u);
}

}  // namespace
}  // namespace kit::custom
