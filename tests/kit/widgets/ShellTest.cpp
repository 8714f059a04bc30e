// Top-level windows: styles and window classes, opening and closing, owned
// and modal shells, placement rules.
#include <gtest/gtest.h>

#include <climits>

#include "kit/graphics/Color.h"
#include "kit/graphics/Cursor.h"
#include "kit/graphics/GC.h"
#include "kit/graphics/Image.h"
#include "kit/graphics/ImageData.h"
#include "kit/graphics/PaletteData.h"
#include "kit/graphics/Region.h"
#include "kit/widgets/Menu.h"
#include "kit/internal/win32/OS.h"
#include "kit/widgets/MenuItem.h"
#include "WidgetTestSupport.h"

using namespace kit;
using namespace kit::widgets;
using namespace kit::widgets::test;
using graphics::Point;

namespace {

using ShellTest = WidgetFixture;

// Copies the window's class name into a zeroed 64-character buffer, so a failed call gives an
// empty string and a longer name comes back truncated.
std::wstring classOf(HWND hwnd) {
    wchar_t name[64] = {};
    GetClassNameW(hwnd, name, 64);
    return name;
}

TEST(ShellStyle, NormalisationOfTrimAndModality) {
    struct Case {
        int in, out;
    } cases[] = {
        {KIT::MIN, KIT::MIN | KIT::CLOSE | KIT::TITLE},
        {KIT::NO_TRIM | KIT::TITLE | KIT::BORDER, KIT::NO_TRIM},
        {KIT::CLOSE, KIT::CLOSE | KIT::TITLE},
        {KIT::APPLICATION_MODAL | KIT::PRIMARY_MODAL, KIT::APPLICATION_MODAL},
        {KIT::SYSTEM_MODAL | KIT::APPLICATION_MODAL, KIT::SYSTEM_MODAL},
        {KIT::TRANSPARENT | KIT::TOOL, KIT::TOOL},
    };
    // Streaming the input in hex names the failing case, because the style flags are bit masks.
    for (auto c : cases) EXPECT_EQ(Shell::checkStyle(c.in), c.out) << std::hex << c.in;
}

// A shell created with NO_TRIM takes the region as its window shape, while the trimmed fixture
// shell ignores it.
TEST_F(ShellTest, OnlyAShellWithoutTrimTakesAShape) {
    auto region = graphics::Region::create(display.get());
    region->add(0, 0, 40, 30);
    auto plain = Shell::create(display.get(), KIT::NO_TRIM);
    plain->setRegion(region.get());
    EXPECT_EQ(plain->getRegion(), region.get());
    // An empty region only to receive the copy GetWindowRgn writes into it.
    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    // SIMPLEREGION means the shape is one rectangle, so its bounding box of 40 by 30 is the whole
    // shape.
    ASSERT_EQ(GetWindowRgn(plain->getHandle(), shape), SIMPLEREGION);
    RECT box{};
    GetRgnBox(shape, &box);
    EXPECT_EQ(box.right - box.left, 40);
    EXPECT_EQ(box.bottom - box.top, 30);
    // The window owns a copy: the caller's region stays usable.
    region->add(50, 50, 5, 5);
    // Passing nullptr removes the shape; GetWindowRgn then answers ERROR because the window has no
    // region at all.
    plain->setRegion(nullptr);
    EXPECT_EQ(plain->getRegion(), nullptr);
    EXPECT_EQ(GetWindowRgn(plain->getHandle(), shape), ERROR);

    // The trimmed shell still reports no region after this call.
    shell->setRegion(region.get());  // a trimmed shell keeps its frame
    EXPECT_EQ(shell->getRegion(), nullptr);

    region->dispose();
    // A disposed region is refused with ERROR_ARGUMENT_NOT_VALID rather than applied.
    expectError(KIT::ERROR_ARGUMENT_NOT_VALID, [&] { plain->setRegion(region.get()); });
    // The scratch region is a raw GDI handle owned by the test, so it is deleted by hand.
    DeleteObject(shape);
    plain->dispose();
}

// The window class depends on the parent and the style. A top-level shell uses the display's own
// class. A DIALOG_TRIM shell with a parent uses the system dialog class and is owned by that
// shell. A TOOL shell without trim uses the shadow class and the tool-window extended style.
TEST_F(ShellTest, WindowClassFollowsParentAndTrim) {
    EXPECT_EQ(classOf(shell->getHandle()), display->windowClass);
    auto dialog = Shell::create(shell.get(), KIT::DIALOG_TRIM);
    EXPECT_EQ(classOf(dialog->getHandle()), L"#32770");
    EXPECT_EQ(GetWindow(dialog->getHandle(), GW_OWNER), shell->getHandle());
    auto tool = Shell::create(shell.get(), KIT::TOOL | KIT::NO_TRIM);
    EXPECT_EQ(classOf(tool->getHandle()), display->windowShadowClass);
    EXPECT_TRUE(GetWindowLongPtrW(tool->getHandle(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    auto onTop = Shell::create(shell.get(), KIT::ON_TOP | KIT::DIALOG_TRIM);
    EXPECT_TRUE(GetWindowLongPtrW(onTop->getHandle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
}

// Composite is created as a child of the shell, so getChildren holds it and getShell leads back to
// the shell.
TEST_F(ShellTest, OpensWithACompositeAndKeepsItsTitle) {
    auto composite = Composite::create(shell.get(), KIT::BORDER);
    composite->setBounds(5, 5, 100, 50);
    shell->setText("Quillory \xE2\x80\x93 catalogue");
    EXPECT_FALSE(IsWindowVisible(shell->getHandle())) << "a shell is created hidden";
    shell->open();
    // Pumping lets the messages queued by open be handled before visibility is checked.
    pump(display.get());
    EXPECT_TRUE(IsWindowVisible(shell->getHandle()));
    EXPECT_TRUE(composite->isVisible());
    // The title text must come back byte for byte through getText and appear inside the braces of
    // toString.
    EXPECT_EQ(shell->getText(), "Quillory \xE2\x80\x93 catalogue");
    EXPECT_EQ(shell->toString(), "Shell {Quillory \xE2\x80\x93 catalogue}");
    ASSERT_EQ(shell->getChildren().size(), 1u);
    EXPECT_EQ(shell->getChildren()[0].get(), composite.get());
    EXPECT_EQ(composite->getShell(), shell.get());
}

// The listener clears doit while veto is set. The first WM_CLOSE leaves the shell alive, the
// second disposes it, and the listener is told both times.
TEST_F(ShellTest, CloseCanBeVetoed) {
    auto recorder = make<Recorder>();
    bool veto = true;
    recorder->action = [&](Event* e) { e->doit = !veto; };
    shell->addListener(KIT::Close, recorder.get());
    // The handle is kept before disposal so IsWindow can confirm the native window is gone.
    HWND window = shell->getHandle();
    SendMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(shell->isDisposed());
    veto = false;
    SendMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(shell->isDisposed());
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(recorder->count(KIT::Close), 2);
}

// Disposal reaches the grandchild too. getShells already counts it, giving two, so owned shells at
// every depth are included.
TEST_F(ShellTest, DisposingAShellDisposesItsOwnedShells) {
    auto child = Shell::create(shell.get(), KIT::DIALOG_TRIM);
    auto grandChild = Shell::create(child.get(), KIT::DIALOG_TRIM);
    auto recorder = make<Recorder>();
    child->addListener(KIT::Dispose, recorder.get());
    grandChild->addListener(KIT::Dispose, recorder.get());
    auto shells = shell->getShells();
    EXPECT_EQ(shells.size(), 2u);
    // Taken now, while the grandchild still has a window to ask.
    HWND g = grandChild->getHandle();
    shell->dispose();
    EXPECT_TRUE(child->isDisposed());
    EXPECT_TRUE(grandChild->isDisposed());
    EXPECT_EQ(recorder->count(KIT::Dispose), 2);
    EXPECT_FALSE(IsWindow(g));
}

// Once the block closes, the test holds no reference to either owned shell. Disposing the owner
// must still dispose both, destroy their windows and remove them from the display's control table.
TEST_F(ShellTest, OwnedShellsNobodyHoldsAreReleasedWithTheirOwner) {
    // Only the control table holds these; releasing one drops the table's
    // hold on it while the walk goes on to the next.
    auto recorder = make<Recorder>();
    HWND child, grandChild;
    {
        auto c = Shell::create(shell.get(), KIT::DIALOG_TRIM);
        auto g = Shell::create(c.get(), KIT::DIALOG_TRIM);
        c->addListener(KIT::Dispose, recorder.get());
        g->addListener(KIT::Dispose, recorder.get());
        child = c->getHandle();
        grandChild = g->getHandle();
    }
    shell->dispose();
    EXPECT_EQ(recorder->count(KIT::Dispose), 2);
    EXPECT_FALSE(IsWindow(child));
    EXPECT_FALSE(IsWindow(grandChild));
    // getControl maps a native handle back to its widget; nullptr shows the entry was removed.
    EXPECT_EQ(display->getControl(child), nullptr);
}

// The first setBounds changes both position and size, so exactly one Move and one Resize arrive.
// Repeating the same bounds changes neither, and the counts stay where they were.
TEST_F(ShellTest, ResizeEventsOnlyWhenTheClientSizeChanges) {
    shell->open();
    pump(display.get());
    auto recorder = make<Recorder>();
    shell->addListener(KIT::Resize, recorder.get());
    shell->addListener(KIT::Move, recorder.get());
    shell->setBounds(20, 30, 300, 200);
    int resizes = recorder->count(KIT::Resize), moves = recorder->count(KIT::Move);
    EXPECT_EQ(resizes, 1);
    EXPECT_EQ(moves, 1);
    shell->setBounds(20, 30, 300, 200);
    EXPECT_EQ(recorder->count(KIT::Resize), resizes);
    EXPECT_EQ(recorder->count(KIT::Move), moves);
    graphics::Rectangle b = shell->getBounds();
    EXPECT_EQ(b.width, 300);
    EXPECT_EQ(b.height, 200);
}

// Eight cascade items are created after the bar is set, so the bar's content changes while it is
// attached.
TEST_F(ShellTest, TrimMakesRoomForAWrappedMenuBar) {
    auto bar = Menu::create(shell.get(), KIT::BAR);
    shell->setMenuBar(bar.get());
    for (int i = 0; i < 8; ++i) MenuItem::create(bar.get(), KIT::CASCADE)->setText("Menu item " + std::to_string(i));
    // Far too narrow for one line of eight items: the bar wraps, and the
    // trim leaves the client area the height asked for all the same.
    const graphics::Rectangle trim = shell->computeTrim(0, 0, 120, 100);
    // computeTrim turns a 120 by 100 client area into outer bounds. Those bounds must leave
    // exactly 100 pixels of client height even with the bar on several lines.
    shell->setBounds(10, 10, trim.width, trim.height);
    EXPECT_EQ(shell->getClientArea().height, 100);
}

// The owner gets a cursor and a red background first. The owned dialog must not find either
// through its lookups, and its own background handle must not be red.
TEST_F(ShellTest, OwnedShellKeepsItsOwnCursorAndBackground) {
    auto cross = graphics::Cursor::create(display.get(), 2);
    shell->setCursor(cross.get());
    auto red = graphics::Color::create(display.get(), 255, 0, 0);
    shell->setBackground(red.get());
    auto dialog = Shell::create(shell.get(), KIT::DIALOG_TRIM);
    // Each find method answers nullptr here, so nothing is inherited from the owning shell.
    EXPECT_EQ(dialog->findCursor(), nullptr);
    EXPECT_EQ(dialog->findBackgroundControl(), nullptr);
    EXPECT_EQ(dialog->findThemeControl(), nullptr);
    EXPECT_NE(dialog->getBackground()->handle, 0x0000FF);
    // A shell does not print itself.
    auto image = graphics::Image::withSize(display.get(), 10, 10);
    auto gc = graphics::GC::create(image.get());
    EXPECT_FALSE(dialog->print(gc.get()));
    // The GC is disposed before the image it draws on, and the cursor is unset before it is
    // disposed.
    gc->dispose();
    image->dispose();
    dialog->dispose();
    shell->setCursor(nullptr);
    cross->dispose();
}

// A memory DC is filled black and handed to WM_ERASEBKGND. From version 6.0 on, the shell must
// answer 1 and paint the red background. Earlier systems are not checked at all.
TEST_F(ShellTest, EraseFillsTheBackgroundFromWindows6) {
    auto red = graphics::Color::create(display.get(), 255, 0, 0);
    shell->setBackground(red.get());
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 20, 20);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, 20, 20};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    const LRESULT answer = SendMessageW(shell->getHandle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    if (kit::internal::win32::OS::WIN32_VERSION >= kit::internal::win32::OS::makeVersion(6, 0)) {
        EXPECT_EQ(answer, 1);
        // COLORREF stores red in the low byte, so 0x0000FF is the 255,0,0 colour set above.
        EXPECT_EQ(GetPixel(dc, 5, 5), static_cast<COLORREF>(0x0000FF));
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
}

TEST_F(ShellTest, DisabledMenuBarIsNoMenuToTheMouse) {
    auto bar = Menu::create(shell.get(), KIT::BAR);
    shell->setMenuBar(bar.get());
    MenuItem::create(bar.get(), KIT::CASCADE)->setText("File");
    shell->open();
    pump(display.get());
    MENUBARINFO info{};
    info.cbSize = sizeof(info);
    // Item 1 is the bar's first item, and its rectangle is in screen coordinates, which is what
    // WM_NCHITTEST expects.
    ASSERT_TRUE(GetMenuBarInfo(shell->getHandle(), OBJID_MENU, 1, &info));
    // A point 3 pixels inside the item's top-left corner.
    const LPARAM onItem = MAKELPARAM(info.rcBar.left + 3, info.rcBar.top + 3);
    EXPECT_EQ(SendMessageW(shell->getHandle(), WM_NCHITTEST, 0, onItem), HTMENU);
    bar->setEnabled(false);
    // Once the bar is disabled, the same point is reported as border rather than menu, so clicks
    // there open nothing.
    EXPECT_EQ(SendMessageW(shell->getHandle(), WM_NCHITTEST, 0, onItem), HTBORDER);
}

// While lockActiveWindow is set, the shell refuses to draw itself inactive and adds SWP_NOZORDER
// to any position change, so its stacking order holds.
TEST_F(ShellTest, LockedActiveWindowKeepsTheShellsLookAndPlace) {
    HWND hwnd = shell->getHandle();
    // A nonzero answer to WM_NCACTIVATE with FALSE lets the frame show as inactive.
    EXPECT_NE(SendMessageW(hwnd, WM_NCACTIVATE, FALSE, 0), 0);
    display->lockActiveWindow = true;
    EXPECT_EQ(SendMessageW(hwnd, WM_NCACTIVATE, FALSE, 0), 0);
    WINDOWPOS pos{};
    pos.hwnd = hwnd;
    pos.flags = SWP_NOMOVE | SWP_NOSIZE;
    SendMessageW(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    EXPECT_TRUE(pos.flags & SWP_NOZORDER);
    display->lockActiveWindow = false;
    // Making a tip topmost locks only for the length of the move.
    NMHDR show{shell->toolTipHandle(), 0, static_cast<UINT>(TTN_SHOW)};
    SendMessageW(hwnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&show));
    // The lock taken while the tip is made topmost is cleared again once the notification returns.
    EXPECT_FALSE(display->lockActiveWindow);
}

// Asking for a 0 by 0 minimum gives the system's minimum tracking size instead. A real minimum of
// 350 by 250 then enlarges a 10 by 10 setSize.
TEST_F(ShellTest, MinimumSizeIsEnforced) {
    shell->setMinimumSizeXY(0, 0);
    Point limits = shell->getMinimumSize();
    EXPECT_EQ(limits.x, GetSystemMetrics(SM_CXMINTRACK));
    EXPECT_EQ(limits.y, GetSystemMetrics(SM_CYMINTRACK));
    shell->setMinimumSizeXY(350, 250);
    shell->setSize(10, 10);
    Point size = shell->getSize();
    EXPECT_GE(size.x, 350);
    EXPECT_GE(size.y, 250);
    expectError(KIT::ERROR_ARGUMENT_NULL, [&] { shell->setMinimumSize(nullptr); });
}

// The shell is never opened, so the maximized and minimized states are recorded while the window
// stays hidden.
TEST_F(ShellTest, HiddenShellKeepsMinimizedAndMaximizedForItsNextShow) {
    EXPECT_FALSE(shell->getMinimized());
    shell->setMaximized(true);
    EXPECT_TRUE(shell->getMaximized());
    EXPECT_FALSE(IsWindowVisible(shell->getHandle()));
    shell->setMaximized(false);
    shell->setMinimized(true);
    EXPECT_TRUE(shell->getMinimized());
}

// The images come in 48, 16, 32 order, so the choice cannot rest on position. The small icon must
// match SM_CXSMICON and the large one SM_CXICON.
TEST_F(ShellTest, WindowIconsAreChosenBySize) {
    std::vector<Ref<graphics::Image>> images;
    for (int width : {48, 16, 32}) images.push_back(graphics::Image::withSize(display.get(), width, width));
    shell->setImages(&images);
    HICON small = reinterpret_cast<HICON>(SendMessageW(shell->getHandle(), WM_GETICON, ICON_SMALL, 0));
    HICON large = reinterpret_cast<HICON>(SendMessageW(shell->getHandle(), WM_GETICON, ICON_BIG, 0));
    // GetIconInfo hands back bitmaps the caller must delete, so both are freed after the width is
    // read.
    auto widthOf = [](HICON icon) {
        ICONINFO info{};
        if (!GetIconInfo(icon, &info)) return 0;
        BITMAP bm{};
        GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof(bm), &bm);
        if (info.hbmColor) DeleteObject(info.hbmColor);
        if (info.hbmMask) DeleteObject(info.hbmMask);
        return static_cast<int>(bm.bmWidth);
    };
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(widthOf(small), GetSystemMetrics(SM_CXSMICON));
    EXPECT_EQ(widthOf(large), GetSystemMetrics(SM_CXICON));
    // All three images are kept, not only the two in use.
    EXPECT_EQ(shell->getImages().size(), 3u);
    images[0]->dispose();
    // Disposing one image makes the whole list invalid for setImages.
    expectError(KIT::ERROR_ARGUMENT_NOT_VALID, [&] { shell->setImages(&images); });
}

TEST_F(ShellTest, WindowIconFromABitmapKeepsItsTransparency) {
    const int side = GetSystemMetrics(SM_CXSMICON);
    // A direct palette whose masks put red in the low byte. A pixel of 0xFF is full red and 0 is
    // black.
    auto data = make<graphics::ImageData>(side, side, 24, make<graphics::PaletteData>(0xFF, 0xFF00, 0xFF0000));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) data->setPixel(x, y, x < side / 2 ? 0 : 0xFF);
    data->transparentPixel = 0;  // the left half shows through
    auto image = graphics::Image::fromImageData(display.get(), data);
    shell->setImage(image);
    HICON small = reinterpret_cast<HICON>(SendMessageW(shell->getHandle(), WM_GETICON, ICON_SMALL, 0));
    ASSERT_NE(small, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(small, &info));
    // Either the mask or the colour's alpha carries it: draw the icon over white.
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP target = CreateCompatibleBitmap(screen, side, side);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, target);
    RECT all{0, 0, side, side};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DrawIconEx(dc, 0, 0, small, side, side, 0, nullptr, DI_NORMAL);
    // (1,1) lies in the transparent left half, so the white fill shows; (side-2,1) lies in the red
    // right half.
    EXPECT_EQ(GetPixel(dc, 1, 1), COLORREF{0xFFFFFF}) << "the transparent half shows the background";
    EXPECT_EQ(GetPixel(dc, side - 2, 1), COLORREF{0x0000FF});
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    // The icon made from the bitmap belongs to the shell and goes with the next choice.
    shell->setImage(nullptr);
    EXPECT_EQ(SendMessageW(shell->getHandle(), WM_GETICON, ICON_SMALL, 0), 0);
    image->dispose();
}

// A solid brush in a system colour is the system's own brush. Any other colour is created once and
// handed out again for each later request, from the shell or its children.
TEST_F(ShellTest, BrushesOfSystemColoursAreTheSystemsAndOthersAreShared) {
    const int face = static_cast<int>(GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(shell->findBrush(face, BS_SOLID), GetSysColorBrush(COLOR_BTNFACE));
    HBRUSH odd = shell->findBrush(0x123456, BS_SOLID);
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(shell->findBrush(0x123456, BS_SOLID), odd);
    LOGBRUSH logBrush{};
    ASSERT_TRUE(GetObjectW(odd, sizeof(logBrush), &logBrush));
    EXPECT_EQ(logBrush.lbColor, 0x123456u);
    // A child asks its shell.
    auto child = Composite::create(shell.get(), 0);
    EXPECT_EQ(child->findBrush(0x123456, BS_SOLID), odd);
    shell->releaseBrushes();
    // GetObjectType answers 0 for a handle that no longer names a GDI object.
    EXPECT_EQ(GetObjectType(odd), 0u) << "released brushes are deleted";
}

// A negative result prefers the first image. At a depth of 32 the 24-bit image wins. At 16 it is
// deeper than allowed, so the 8-bit image wins. An image compared with itself gives 0.
TEST(DecorationsImages, SameWidthPrefersTheDeeperImageWithinTheDepth) {
    std::vector<graphics::RGB> gray;
    for (int i = 0; i < 256; ++i) gray.emplace_back(i, i, i);
    auto shallow = make<graphics::ImageData>(32, 32, 8, make<graphics::PaletteData>(gray));
    auto deep = make<graphics::ImageData>(32, 32, 24, make<graphics::PaletteData>(0xFF, 0xFF00, 0xFF0000));
    EXPECT_LT(Decorations::compareImages(deep.get(), shallow.get(), 32, 32, 32), 0);
    EXPECT_GT(Decorations::compareImages(deep.get(), shallow.get(), 32, 32, 16), 0);
    EXPECT_EQ(Decorations::compareImages(deep.get(), deep.get(), 32, 32, 32), 0);
}

// After setting 128 and then 255 again, the shell must be left without the layered style and
// report 255.
TEST_F(ShellTest, AlphaOfANeverLayeredShellIsOpaque) {
    EXPECT_EQ(shell->getAlpha(), 255);
    shell->setAlpha(128);
    shell->setAlpha(255);
    EXPECT_FALSE(GetWindowLongPtrW(shell->getHandle(), GWL_EXSTYLE) & WS_EX_LAYERED);
    EXPECT_EQ(shell->getAlpha(), 255);
}

// With INT_MAX - 10 as the position, adding a width of 300 would pass the end of int. The bounds
// read back must still have non-negative sizes.
TEST_F(ShellTest, PlacementOfAMaximizedOrMinimizedShellStaysWithinInt) {
    // A maximized or minimized shell is moved through its normal placement,
    // whose rectangle is a position plus a size: at the end of int the sum
    // stays there.
    shell->open();
    pump(display.get());
    shell->setMaximized(true);
    ASSERT_TRUE(shell->getMaximized());
    // Setting bounds on a maximized shell restores it from maximized.
    shell->setBounds(INT_MAX - 10, INT_MAX - 10, 300, 200);
    EXPECT_FALSE(shell->getMaximized());
    shell->setMinimized(true);
    ASSERT_TRUE(shell->getMinimized());
    shell->setBounds(INT_MAX - 10, 0, INT_MAX, INT_MAX);
    // A minimized shell stays minimized when moved.
    shell->setLocation(-5, -5);
    EXPECT_TRUE(shell->getMinimized());
    graphics::Rectangle b = shell->getBounds();
    EXPECT_GE(b.width, 0);
    EXPECT_GE(b.height, 0);
}

// group holds a and b, and other holds c. Moving from a to b tells only a and b, while their
// common parent group hears nothing. Activation events run innermost first, from the control
// outward.
TEST_F(ShellTest, ActivationMovesBelowTheCommonAncestorAndEndsWithTheLastRequest) {
    auto group = Composite::create(shell.get(), 0);
    auto a = Composite::create(group.get(), 0);
    auto b = Composite::create(group.get(), 0);
    auto other = Composite::create(shell.get(), 0);
    auto c = Composite::create(other.get(), 0);
    std::vector<std::pair<EventType, Widget*>> seen;
    auto recorder = make<Recorder>();
    recorder->action = [&](Event* e) { seen.emplace_back(e->type, e->widget.get()); };
    for (Widget* w : std::initializer_list<Widget*>{group.get(), a.get(), b.get(), other.get(), c.get()}) {
        w->addListener(KIT::Activate, recorder.get());
        w->addListener(KIT::Deactivate, recorder.get());
    }
    using Seen = std::vector<std::pair<EventType, Widget*>>;
    shell->setActiveControl(a.get());
    EXPECT_EQ(seen, (Seen{{KIT::Activate, a.get()}, {KIT::Activate, group.get()}})) << "innermost first";
    seen.clear();
    shell->setActiveControl(b.get());
    EXPECT_EQ(seen, (Seen{{KIT::Deactivate, a.get()}, {KIT::Activate, b.get()}})) << "the common parent hears nothing";

    // A Deactivate listener that moves the activation elsewhere has the last
    // word: the control first asked for is not activated after it.
    bool moved = false;
    // Deactivating b moves the activation to c inside the listener. That inner request must end
    // the change, so a is never activated afterwards.
    recorder->action = [&](Event* e) {
        seen.emplace_back(e->type, e->widget.get());
        if (e->type == KIT::Deactivate && e->widget.get() == b.get() && !moved) {
            moved = true;
            shell->setActiveControl(c.get());
        }
    };
    seen.clear();
    shell->setActiveControl(a.get());
    ASSERT_TRUE(moved);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), (std::pair<EventType, Widget*>{KIT::Activate, other.get()}));
    for (const auto& [type, widget] : seen) EXPECT_FALSE(type == KIT::Activate && widget == a.get());
    // What is active now is deactivated by the next change.
    seen.clear();
    recorder->action = [&](Event* e) { seen.emplace_back(e->type, e->widget.get()); };
    // Clearing the active control deactivates c and then other, innermost first.
    shell->setActiveControl(nullptr);
    EXPECT_EQ(seen, (Seen{{KIT::Deactivate, c.get()}, {KIT::Deactivate, other.get()}}));
}

}  // namespace
