// Carets and canvases in a real focused window: the native caret follows the
// focus, keeps the position and size set while unfocused, and scrolling moves
// the children over the scrolled area.
#include <gtest/gtest.h>

#include <climits>

#include "kit/KIT.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/GC.h"
#include "kit/graphics/Image.h"
#include "kit/widgets/Canvas.h"
#include "kit/internal/win32/Handles.h"
#include "kit/internal/win32/OS.h"
#include "kit/widgets/Caret.h"
#include "kit/widgets/IME.h"
#include "WidgetTestSupport.h"
#include "../../support/ImportSwap.h"

namespace kit::widgets::test {
namespace {

struct CaretTest : WidgetFixture {
    void SetUp() override {
        WidgetFixture::SetUp();
        canvas = Canvas::create(shell.get(), 0);
        canvas->setBounds(0, 0, 200, 150);
        sibling = Composite::create(shell.get(), 0);
        sibling->setBounds(210, 0, 50, 50);
        shell->open();
        pump(display.get());
    }
    void focusCanvas() {
        SetFocus(canvas->getHandle());
        pump(display.get());
    }
    void focusElsewhere() {
        SetFocus(sibling->getHandle());
        pump(display.get());
    }
    Ref<Canvas> canvas;
    Ref<Composite> sibling;  // takes the focus away from the canvas
};

TEST_F(CaretTest, FirstCaretInstallsItselfAndZeroWidthMeansTheSystemWidth) {
    auto caret = Caret::create(canvas.get(), 0);
    EXPECT_EQ(canvas->getCaret(), caret.get());
    auto second = Caret::create(canvas.get(), 0);
    EXPECT_EQ(canvas->getCaret(), caret.get());  // only a canvas without one takes it
    EXPECT_TRUE(caret->getVisible());

    caret->setSize(0, 14);
    DWORD systemWidth = 0;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETCARETWIDTH, 0, &systemWidth, 0));
    EXPECT_EQ(caret->getSize(), graphics::Point(static_cast<int>(systemWidth), 14));
    EXPECT_EQ(caret->getBounds(), graphics::Rectangle(0, 0, static_cast<int>(systemWidth), 14));
    second->dispose();
}

TEST_F(CaretTest, CanvasFontReachesItsCaret) {
    auto caret = Caret::create(canvas.get(), 0);
    auto font = graphics::Font::create(display.get(), "Tahoma", 14, KIT::BOLD);
    canvas->setFont(font.get());
    EXPECT_EQ(caret->getFont().get(), font.get());
    EXPECT_EQ(canvas->getFont().get(), font.get());
    canvas->setFont(nullptr);
    font->dispose();
}

TEST_F(CaretTest, PositionSetWithoutFocusAppearsWhenFocusArrives) {
    auto caret = Caret::create(canvas.get(), 0);
    caret->setBounds(0, 0, 2, 12);
    focusElsewhere();
    caret->setLocation(30, 40);
    EXPECT_EQ(caret->getLocation(), graphics::Point(30, 40));
    focusCanvas();
    ASSERT_EQ(GetFocus(), canvas->getHandle());
    POINT pos{};
    ASSERT_TRUE(GetCaretPos(&pos));
    EXPECT_EQ(pos.x, 30);
    EXPECT_EQ(pos.y, 40);
    EXPECT_TRUE(caret->isVisible());

    // While focused, a move goes straight to the native caret.
    caret->setLocation(50, 60);
    ASSERT_TRUE(GetCaretPos(&pos));
    EXPECT_EQ(pos.x, 50);
    EXPECT_EQ(pos.y, 60);

    // Losing the focus destroys the native caret; the caret keeps its place.
    focusElsewhere();
    EXPECT_FALSE(caret->isVisible());
    EXPECT_EQ(caret->getLocation(), graphics::Point(50, 60));
}

TEST_F(CaretTest, HiddenWhileUnfocusedStaysHidden) {
    auto caret = Caret::create(canvas.get(), 0);
    focusElsewhere();
    caret->setVisible(false);
    EXPECT_FALSE(caret->getVisible());
    focusCanvas();
    EXPECT_FALSE(caret->isVisible());
    caret->setVisible(true);
    EXPECT_TRUE(caret->isVisible());
}

TEST_F(CaretTest, ReplacingAndDisposingCarets) {
    auto caret = Caret::create(canvas.get(), 0);
    focusCanvas();
    auto other = Caret::create(canvas.get(), 0);
    other->setLocation(7, 8);
    canvas->setCaret(other.get());
    POINT pos{};
    ASSERT_TRUE(GetCaretPos(&pos));
    EXPECT_EQ(pos.x, 7);
    other->dispose();
    EXPECT_EQ(canvas->getCaret(), nullptr);  // the canvas forgets a disposed caret
    auto dead = Caret::create(canvas.get(), 0);
    canvas->setCaret(nullptr);
    dead->dispose();
    expectError(KIT::ERROR_ARGUMENT_NOT_VALID, [&] { canvas->setCaret(dead.get()); });
    expectError(KIT::ERROR_ARGUMENT_NULL, [&] { caret->setLocationPoint(nullptr); });

    // Disposing the canvas releases its caret.
    canvas->setCaret(caret.get());
    canvas->dispose();
    EXPECT_TRUE(caret->isDisposed());
}

// Wine has no input method here: the binding's Imm32 entry points are
// replaced by a fake input context that records where the windows are put.
namespace ime {
using internal::win32::OS;
const HIMC FAKE_CONTEXT = reinterpret_cast<HIMC>(0x4321);
std::vector<CANDIDATEFORM> candidates;
std::vector<COMPOSITIONFORM> compositions;
int held = 0;  // contexts taken and not yet released
HIMC WINAPI getContext(HWND) {
    ++held;
    return FAKE_CONTEXT;
}
BOOL WINAPI releaseContext(HWND, HIMC) {
    --held;
    return TRUE;
}
BOOL WINAPI setCandidateWindow(HIMC, LPCANDIDATEFORM form) {
    candidates.push_back(*form);
    return TRUE;
}
BOOL WINAPI setCompositionWindow(HIMC, LPCOMPOSITIONFORM form) {
    compositions.push_back(*form);
    return TRUE;
}
BOOL WINAPI getCompositionFont(HIMC, LPLOGFONTW) { return FALSE; }
BOOL WINAPI setCompositionFont(HIMC, LPLOGFONTW) { return TRUE; }

struct FakeInputMethod {
    FakeInputMethod() {
        OS::IsDBLocale = true;
        OS::ImmGetContext = getContext;
        OS::ImmReleaseContext = releaseContext;
        OS::ImmSetCandidateWindow = setCandidateWindow;
        OS::ImmSetCompositionWindow = setCompositionWindow;
        OS::ImmGetCompositionFontW = getCompositionFont;
        OS::ImmSetCompositionFontW = setCompositionFont;
        candidates.clear();
        compositions.clear();
        held = 0;
    }
    ~FakeInputMethod() {
        OS::IsDBLocale = saved.dbLocale;
        OS::ImmGetContext = saved.getContext;
        OS::ImmReleaseContext = saved.releaseContext;
        OS::ImmSetCandidateWindow = saved.candidate;
        OS::ImmSetCompositionWindow = saved.composition;
        OS::ImmGetCompositionFontW = saved.getFont;
        OS::ImmSetCompositionFontW = saved.setFont;
    }
    struct {
        bool dbLocale = OS::IsDBLocale;
        decltype(OS::ImmGetContext) getContext = OS::ImmGetContext;
        decltype(OS::ImmReleaseContext) releaseContext = OS::ImmReleaseContext;
        decltype(OS::ImmSetCandidateWindow) candidate = OS::ImmSetCandidateWindow;
        decltype(OS::ImmSetCompositionWindow) composition = OS::ImmSetCompositionWindow;
        decltype(OS::ImmGetCompositionFontW) getFont = OS::ImmGetCompositionFontW;
        decltype(OS::ImmSetCompositionFontW) setFont = OS::ImmSetCompositionFontW;
    } saved;
};
}  // namespace ime

// Without inline composition the input method's composition window follows
// the caret over the client area; when the application draws the
// composition itself (an IME object with a composition listener), only the
// candidate window is placed, beside the caret's rectangle.
TEST_F(CaretTest, InputMethodWindowsFollowTheCaret) {
    ASSERT_GE(internal::win32::OS::WIN32_VERSION, internal::win32::OS::makeVersion(5, 1));
    ime::FakeInputMethod fake;
    auto caret = Caret::create(canvas.get(), 0);
    caret->setBounds(0, 0, 3, 17);
    focusCanvas();
    ASSERT_EQ(GetFocus(), canvas->getHandle());

    auto input = IME::create(canvas.get(), 0);  // no composition listener yet: not inline
    ime::compositions.clear();
    caret->setLocation(30, 40);
    EXPECT_TRUE(ime::candidates.empty());
    ASSERT_EQ(ime::compositions.size(), 1u);
    EXPECT_EQ(ime::compositions[0].dwStyle, static_cast<DWORD>(CFS_RECT));
    EXPECT_EQ(ime::compositions[0].ptCurrentPos.x, 30);
    EXPECT_EQ(ime::compositions[0].ptCurrentPos.y, 40);
    RECT client{};
    GetClientRect(canvas->getHandle(), &client);
    EXPECT_TRUE(EqualRect(&ime::compositions[0].rcArea, &client));

    auto listener = make<Recorder>();
    input->addListener(KIT::ImeComposition, listener.get());
    ime::compositions.clear();
    caret->setLocation(50, 60);
    EXPECT_TRUE(ime::compositions.empty());
    ASSERT_EQ(ime::candidates.size(), 1u);
    const CANDIDATEFORM& form = ime::candidates[0];
    EXPECT_EQ(form.dwIndex, 0u);
    EXPECT_EQ(form.dwStyle, static_cast<DWORD>(CFS_EXCLUDE));
    EXPECT_EQ(form.ptCurrentPos.x, 50);
    EXPECT_EQ(form.ptCurrentPos.y, 60);
    const RECT around{50, 60, 53, 77};
    EXPECT_TRUE(EqualRect(&form.rcArea, &around));
    EXPECT_EQ(ime::held, 0);

    // The IME object gone, the composition window is placed again.
    input->dispose();
    ime::candidates.clear();
    caret->setLocation(5, 6);
    EXPECT_TRUE(ime::candidates.empty());
    EXPECT_EQ(ime::compositions.size(), 1u);
    caret->dispose();
    focusElsewhere();
}

TEST_F(CaretTest, ScrollMovesChildrenOverTheArea) {
    auto inside = Composite::create(canvas.get(), 0);
    inside->setBounds(10, 10, 20, 20);
    auto touching = Composite::create(canvas.get(), 0);
    touching->setBounds(50, 10, 20, 20);  // its left edge is the area's right edge
    auto outside = Composite::create(canvas.get(), 0);
    outside->setBounds(100, 100, 20, 20);
    canvas->scroll(0, 5, 0, 0, 50, 50, true);
    EXPECT_EQ(inside->getLocation(), graphics::Point(10, 15));
    EXPECT_EQ(touching->getLocation(), graphics::Point(50, 15));
    EXPECT_EQ(outside->getLocation(), graphics::Point(100, 100));
    // Without `all` only pixels move.
    canvas->scroll(0, 0, 0, 5, 50, 50, false);
    EXPECT_EQ(inside->getLocation(), graphics::Point(10, 15));
    // An area that reaches past the end of int still finds the children in
    // it, and a child moved that far goes right as far as the system lets
    // it (not around to the left).
    canvas->scroll(INT_MAX, 0, 0, 0, INT_MAX, INT_MAX, true);
    EXPECT_GT(inside->getLocation().x, 10);
    EXPECT_EQ(inside->getLocation().y, 15);
}

// Stripes ten pixels wide of content scrolled by `offset`, and a red band
// over content columns 20 to 60 once `changed`; every paint draws the whole
// client (clipped to what is painted) as the content now stands.
struct StripedContent {
    int offset = 0;
    bool changed = false;
    int paints = 0;
    void paint(Event* e) {
        ++paints;
        HDC hdc = e->gc->handle;
        for (int column = offset / 10 * 10; column < offset + 200; column += 10) {
            const RECT stripe{column - offset, 0, column - offset + 10, 150};
            FillRect(hdc, &stripe, static_cast<HBRUSH>(GetStockObject(column / 10 % 2 ? BLACK_BRUSH : WHITE_BRUSH)));
        }
        if (changed) {
            const RECT band{20 - offset, 0, 60 - offset, 20};
            const internal::win32::UniqueBrush red(CreateSolidBrush(COLORREF{0x0000FF}));
            FillRect(hdc, &band, red.get());
        }
    }
};

// What waits to be painted when pixels are scrolled is not drawn first only
// to be moved: it is painted with the rest by the next paint, which also
// covers the place its stale pixels moved to.
TEST_F(CaretTest, ScrollLeavesWhatWaitsToBePaintedForTheNextPaint) {
    StripedContent content;
    auto painter = make<Recorder>();
    painter->action = [&content](Event* e) { content.paint(e); };
    canvas->addListener(KIT::Paint, painter.get());
    canvas->redraw();
    canvas->update();
    content.changed = true;
    canvas->redrawArea(20, 0, 40, 20, false);
    content.paints = 0;
    // As a scrolling widget does: the pixels first, then its own offset.
    canvas->scroll(0, 0, 10, 0, 190, 150, false);
    EXPECT_EQ(content.paints, 0) << "painted inside the scroll";
    content.offset = 10;
    canvas->update();
    EXPECT_EQ(content.paints, 1);
    RECT client{};
    GetClientRect(canvas->getHandle(), &client);
    const std::vector<uint32_t> scrolled = windowPixels(canvas->getHandle(), client);
    ASSERT_FALSE(scrolled.empty());
    canvas->redraw();
    canvas->update();
    EXPECT_TRUE(scrolled == windowPixels(canvas->getHandle(), client)) << "differs from a full repaint";
    canvas->removeListener(KIT::Paint, painter.get());
}

// Carets made by the code under test.
int caretsMade = 0;
kit_test::ImportSwap* createCaretSwap = nullptr;
BOOL WINAPI countCaretsMade(HWND hwnd, HBITMAP bitmap, int width, int height) {
    ++caretsMade;
    return reinterpret_cast<decltype(&CreateCaret)>(createCaretSwap->original())(hwnd, bitmap, width, height);
}

// The system moves the focus caret with the pixels it scrolls: it is put back
// where it stands, without being made again.
TEST_F(CaretTest, ScrollPutsTheFocusCaretBackWithoutMakingItAgain) {
    auto caret = Caret::create(canvas.get(), 0);
    caret->setBounds(50, 30, 2, 12);
    focusCanvas();
    ASSERT_TRUE(caret->isFocusCaret());
    kit_test::ImportSwap swap("user32.dll", "CreateCaret", reinterpret_cast<void*>(&countCaretsMade));
    ASSERT_TRUE(swap.found());
    createCaretSwap = &swap;
    caretsMade = 0;
    canvas->scroll(0, 0, 10, 0, 190, 150, false);
    canvas->scroll(0, 10, 0, 0, 200, 140, false);
    createCaretSwap = nullptr;
    EXPECT_EQ(caretsMade, 0);
    POINT pos{};
    ASSERT_TRUE(GetCaretPos(&pos));
    EXPECT_EQ(pos.x, 50);
    EXPECT_EQ(pos.y, 30);
    caret->dispose();
    focusElsewhere();
}

TEST_F(CaretTest, ScrollOverABackgroundImageRepaintsBothAreas) {
    const HWND hwnd = canvas->getHandle();
    auto updated = [&](int x, int y) {
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        GetUpdateRgn(hwnd, region, FALSE);
        const bool inside = PtInRegion(region, x, y) != 0;
        DeleteObject(region);
        return inside;
    };
    // Pixels moved: only the uncovered source needs painting.
    ValidateRect(hwnd, nullptr);
    canvas->scroll(0, 60, 0, 0, 40, 40, false);
    EXPECT_TRUE(updated(5, 5));
    EXPECT_FALSE(updated(5, 65));
    // The image stays in place: source and destination are both painted again.
    auto tile = graphics::Image::withSize(display.get(), 2, 2);
    canvas->setBackgroundImage(tile.get());
    pump(display.get());
    ValidateRect(hwnd, nullptr);
    canvas->scroll(0, 60, 0, 0, 40, 40, false);
    EXPECT_TRUE(updated(5, 5));
    EXPECT_TRUE(updated(5, 65));
    EXPECT_FALSE(updated(5, 120));
    canvas->setBackgroundImage(nullptr);
    tile->dispose();
}

TEST_F(CaretTest, BackgroundIsFilledOnDemand) {
    auto red = graphics::Color::create(display.get(), 255, 0, 0);
    auto blue = graphics::Color::create(display.get(), 0, 0, 255);
    auto image = graphics::Image::withSize(display.get(), 20, 20);
    auto gc = graphics::GC::create(image.get());
    // Without a colour of its own the canvas fills with the context's background.
    gc->setBackground(blue.get());
    canvas->drawBackgroundOnGC(gc.get(), 0, 0, 10, 10);
    EXPECT_EQ(GetPixel(gc->handle, 5, 5), COLORREF{0xFF0000});
    canvas->setBackground(red.get());
    canvas->drawBackgroundOnGC(gc.get(), 0, 0, 10, 10);
    EXPECT_EQ(GetPixel(gc->handle, 5, 5), COLORREF{0x0000FF});
    EXPECT_NE(GetPixel(gc->handle, 15, 15), COLORREF{0x0000FF});
    expectError(KIT::ERROR_ARGUMENT_NULL, [&] { canvas->drawBackgroundOnGC(nullptr, 0, 0, 1, 1); });
    gc->dispose();
    expectError(KIT::ERROR_ARGUMENT_NOT_VALID, [&] { canvas->drawBackgroundOnGC(gc.get(), 0, 0, 1, 1); });

    // clearArea paints the window at once, inside the rectangle only.
    pump(display.get());
    const HWND hwnd = canvas->getHandle();
    HDC dc = GetDC(hwnd);
    HBRUSH green = CreateSolidBrush(COLORREF{0x00FF00});
    RECT all{0, 0, 40, 40};
    FillRect(dc, &all, green);
    DeleteObject(green);
    canvas->clearArea(0, 0, 10, 10);
    EXPECT_EQ(GetPixel(dc, 5, 5), COLORREF{0x0000FF});
    EXPECT_EQ(GetPixel(dc, 15, 15), COLORREF{0x00FF00});
    ReleaseDC(hwnd, dc);
    canvas->setBackground(nullptr);
    image->dispose();
}

}  // namespace
}  // namespace kit::widgets::test
