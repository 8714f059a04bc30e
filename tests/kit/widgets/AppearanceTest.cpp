// How things look, on real windows: the display's system colours, icons,
// cursors, sort indicators, shared image lists and settings changes; a
// control's colours, font, background (own, inherited, tiled) and cursor;
// and a composite's painting (background first, buffered, one event per
// exposed rectangle), probed as pixels of memory bitmaps.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kit/graphics/Color.h"
#include "kit/graphics/Cursor.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/GC.h"
#include "kit/graphics/Image.h"
#include "kit/graphics/ImageData.h"
#include "kit/graphics/PaletteData.h"
#include "kit/graphics/TextLayout.h"
#include "kit/graphics/FontMetrics.h"
#include "kit/widgets/ImageList.h"
#include "kit/internal/win32/OS.h"
#include "ControlTestSupport.h"
#include "kit/widgets/Label.h"
#include "support/SystemSettings.h"
#include "WidgetTestSupport.h"

using namespace kit;
using namespace kit::widgets;
using namespace kit::widgets::test;
using graphics::Color;

namespace {

// COLORREF keeps red in the low byte and blue in the third, so these are the values that colour
// handles and GetPixel give for pure red, blue and green.
constexpr int kRed = 0x0000FF, kBlue = 0xFF0000, kGreen = 0x00FF00;
// Device colour 3 is red; cursor styles 0 arrow, 2 cross, 21 hand.
constexpr int kDeviceRed = 3, kCursorArrow = 0, kCursorCross = 2, kCursorHand = 21;

using DisplayAppearanceTest = WidgetFixture;
using ControlAppearanceTest = WidgetFixture;
using CompositePaintTest = WidgetFixture;

// ---- Display --------------------------------------------------------------------------------------

TEST_F(DisplayAppearanceTest, SystemColoursFollowTheSchemeAndTheDeviceBelowIt) {
    // Each pair is a kit colour id and the GetSysColor index whose value its handle must equal.
    const struct {
        int id, index;
    } cases[] = {{KIT::COLOR_WIDGET_DARK_SHADOW, COLOR_3DDKSHADOW}, {KIT::COLOR_WIDGET_BACKGROUND, COLOR_BTNFACE},
                 {KIT::COLOR_LIST_BACKGROUND, COLOR_WINDOW},        {KIT::COLOR_LIST_SELECTION, COLOR_HIGHLIGHT},
                 {KIT::COLOR_INFO_BACKGROUND, COLOR_INFOBK},        {KIT::COLOR_TITLE_FOREGROUND, COLOR_CAPTIONTEXT}};
    // Each handle is the COLORREF that GetSysColor gives for its index, read when the test runs.
    for (const auto& c : cases)
        EXPECT_EQ(display->getSystemColor(c.id)->handle, static_cast<int>(GetSysColor(c.index))) << c.id;
    // A black gradient means the scheme has none: the plain caption shows.
    int gradient = static_cast<int>(GetSysColor(COLOR_GRADIENTACTIVECAPTION));
    EXPECT_EQ(display->getSystemColor(KIT::COLOR_TITLE_BACKGROUND_GRADIENT)->handle,
              gradient ? gradient : static_cast<int>(GetSysColor(COLOR_ACTIVECAPTION)));
    // A device index, not a kit system id, resolves through the device; an id of 1000 gives a
    // colour with handle 0.
    EXPECT_EQ(display->getSystemColor(kDeviceRed)->handle, kRed);
    EXPECT_EQ(display->getSystemColor(1000)->handle, 0);
    // A new colour each time.
    EXPECT_NE(display->getSystemColor(KIT::COLOR_WIDGET_BACKGROUND).get(),
              display->getSystemColor(KIT::COLOR_WIDGET_BACKGROUND).get());
}

TEST_F(DisplayAppearanceTest, SystemImagesAndCursorsAreSharedAndBounded) {
    auto info = display->getSystemImage(KIT::ICON_INFORMATION);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->type, KIT::ICON);
    // ICON_WORKING answers the very object ICON_INFORMATION gave, and 3 is no system icon, so it
    // answers null.
    EXPECT_EQ(display->getSystemImage(KIT::ICON_WORKING).get(), info.get());
    EXPECT_TRUE(display->getSystemImage(KIT::ICON_ERROR));
    EXPECT_FALSE(display->getSystemImage(3));

    auto arrow = display->getSystemCursor(kCursorArrow);
    ASSERT_TRUE(arrow);
    // Cursors are cached, so a second request gives the same object. Style 21 is accepted, while
    // 22 and -1 answer null.
    EXPECT_EQ(display->getSystemCursor(kCursorArrow).get(), arrow.get());
    EXPECT_TRUE(display->getSystemCursor(21));
    EXPECT_FALSE(display->getSystemCursor(22));
    EXPECT_FALSE(display->getSystemCursor(-1));
}

TEST_F(DisplayAppearanceTest, SortIndicatorsAreEightByEightWithTheFaceTransparent) {
    // 0 is neither UP nor DOWN, so there is no image; each direction's image is cached across
    // calls.
    EXPECT_FALSE(display->getSortImage(0));
    for (int direction : {KIT::UP, KIT::DOWN}) {
        auto image = display->getSortImage(direction);
        ASSERT_TRUE(image);
        EXPECT_EQ(display->getSortImage(direction).get(), image.get());
        Ref<graphics::ImageData> data = image->getImageData();
        EXPECT_EQ(data->width, 8);
        EXPECT_EQ(data->height, 8);
        auto mask = data->getTransparencyMask();
        // Shadow (S) and highlight (H) steps over the transparent face (.):
        // each polyline covers every point but its last.
        static const char* const up[] = {"........", "........", "..SSHH..", "..S..H..",
                                         ".SS..HH.", ".S....H.", "SS....HH", "HHHHHHHH"};
        static const char* const down[] = {"SSSSSSSS", "SS....H.", ".S....H.", ".SS..HH.",
                                           "..S..H..", "..SSHH..", "....H...", "........"};
        const graphics::RGB shadow = display->getSystemColor(KIT::COLOR_WIDGET_NORMAL_SHADOW)->getRGB();
        const graphics::RGB highlight = display->getSystemColor(KIT::COLOR_WIDGET_HIGHLIGHT_SHADOW)->getRGB();
        for (int y = 0; y < 8; y++) {
            for (int x = 0; x < 8; x++) {
                // Each cell is checked twice. The mask must be 0 exactly at '.', and any other
                // cell's palette colour must be the scheme's shadow for 'S' or its highlight for
                // 'H'.
                const char want = (direction == KIT::UP ? up : down)[y][x];
                EXPECT_EQ(mask->getPixel(x, y), want == '.' ? 0 : 1) << direction << " " << x << "," << y;
                if (want == '.') continue;
                // The pixel is a palette index, so its colour is read through the image's palette.
                const graphics::RGB rgb = data->palette->getRGB(data->getPixel(x, y));
                EXPECT_TRUE(rgb == (want == 'S' ? shadow : highlight)) << direction << " " << x << "," << y;
            }
        }
    }
}

TEST_F(DisplayAppearanceTest, SharedImageListsAreCountedAndDroppedWithTheirLastUser) {
    auto first = display->getImageList(0, 16, 16);
    // A list takes its size from its first image.
    auto picture = graphics::Image::withSize(display.get(), 16, 16);
    first->add(picture.get());
    EXPECT_EQ(first->getImageSize(), graphics::Point(16, 16));
    // The same style and size share the list, and each user is counted.
    auto second = display->getImageList(0, 16, 16);
    EXPECT_EQ(first.get(), second.get());
    // addRef answers the new count: two getImageList calls made it 2, this probe makes it 3, and
    // removeRef puts it back.
    EXPECT_EQ(first->addRef(), 3);
    first->removeRef();
    // Another style or another size is another list.
    auto mirrored = display->getImageList(KIT::RIGHT_TO_LEFT, 16, 16);
    EXPECT_NE(mirrored.get(), first.get());
    // The right-to-left list keeps that bit in its style.
    EXPECT_NE(mirrored->getStyle() & KIT::RIGHT_TO_LEFT, 0);
    auto larger = display->getImageList(0, 24, 24);
    EXPECT_NE(larger.get(), first.get());
    // The list lives until its last user lets go, then nobody is handed it.
    const HIMAGELIST native = first->getHandle();
    // The first release leaves one user, so the native list and its image stay. The second release
    // drops the last user and disposes the list.
    display->releaseImageList(first.get());
    EXPECT_EQ(first->getHandle(), native);
    // size counts the images, which is still the one added.
    EXPECT_EQ(first->size(), 1);
    display->releaseImageList(first.get());
    EXPECT_EQ(first->getHandle(), nullptr);  // disposed
    EXPECT_EQ(first->size(), 0);
    display->releaseImageList(first.get());  // not in the cache any more: ignored
    // With the old list out of the cache, a request builds a new one whose count starts at one
    // user.
    auto fresh = display->getImageList(0, 16, 16);
    EXPECT_NE(fresh.get(), first.get());
    EXPECT_EQ(fresh->addRef(), 2) << "a new list with one user";
    fresh->removeRef();
    // Each remaining list had one user, so one release each disposes it.
    for (auto* list : {fresh.get(), larger.get(), mirrored.get()}) display->releaseImageList(list);
    EXPECT_EQ(fresh->getHandle(), nullptr);
    EXPECT_EQ(mirrored->getHandle(), nullptr);
    picture->dispose();
}

TEST_F(DisplayAppearanceTest, SettingsChangeKeepsAnUnchangedFontAndSupersedesIcons) {
    auto font = display->getSystemFont();
    auto icon = display->getSystemImage(KIT::ICON_WARNING);
    auto cursor = display->getSystemCursor(kCursorHand);
    auto up = display->getSortImage(KIT::UP);
    auto recorder = make<Recorder>();
    display->addListener(KIT::Settings, recorder.get());
    // before counts the resources superseded so far, so the check below needs only the ones this
    // change adds.
    const int before = display->supersededResources();

    // runSettings and the timer message each fire one Settings event, hence the count of 2 below.
    display->runSettings();
    // What the hidden window's settings timer does after a system change.
    SendMessageW(display->hwndMessage, WM_TIMER, Display::SETTINGS_ID, 0);

    EXPECT_EQ(recorder->count(KIT::Settings), 2);
    // The system font did not change, so the same Font object is kept rather than replaced.
    EXPECT_EQ(display->getSystemFont().get(), font.get());
    // The old icon and cursor stay usable for widgets that hold them.
    EXPECT_FALSE(icon->isDisposed());
    EXPECT_FALSE(cursor->isDisposed());
    EXPECT_GE(display->supersededResources(), before + 2);  // at least this icon and cursor
    auto newIcon = display->getSystemImage(KIT::ICON_WARNING);
    // A new icon is made for requests after the change, and the old one is left to its holders.
    EXPECT_NE(newIcon.get(), icon.get());
    // Sort arrows are drawn in scheme colours: made again.
    EXPECT_TRUE(up->isDisposed());
    EXPECT_NE(display->getSortImage(KIT::UP).get(), up.get());
    display->removeListener(KIT::Settings, recorder.get());
}

// The message font changed in one way or another, announced as Windows does.
TEST_F(DisplayAppearanceTest, AMessageFontChangeOfAnyKindReplacesTheSystemFont) {
    // Each case changes one field of the message font to a value that differs from the current
    // one. For example, a negative height grows by 5 and any other height becomes -20; a bold
    // weight becomes normal and any other weight becomes bold.
    const struct {
        const char* change;
        std::function<void(LOGFONTW&)> apply;
    } cases[] = {
        {"face",
         [](LOGFONTW& f) { kit_test::setFace(f, wcscmp(f.lfFaceName, L"Courier New") ? L"Courier New" : L"Tahoma"); }},
        {"height", [](LOGFONTW& f) { f.lfHeight = f.lfHeight < 0 ? f.lfHeight - 5 : -20; }},
        {"weight", [](LOGFONTW& f) { f.lfWeight = f.lfWeight >= FW_BOLD ? FW_NORMAL : FW_BOLD; }},
        {"italic", [](LOGFONTW& f) { f.lfItalic = !f.lfItalic; }},
        {"quality",
         [](LOGFONTW& f) {
             f.lfQuality = f.lfQuality == ANTIALIASED_QUALITY ? NONANTIALIASED_QUALITY : ANTIALIASED_QUALITY;
         }},
    };
    // The font before each case is kept so the test can check that it is replaced and not
    // disposed.
    for (const auto& c : cases) {
        auto before = display->getSystemFont();
        const int superseded = display->supersededResources();
        {
            // The change lives until the end of this block, and leaving the block puts the old
            // font back in the system.
            kit_test::MessageFontChange change(c.apply);
            ASSERT_TRUE(change.applied()) << c.change;
            const LOGFONTW wanted = kit_test::MessageFontChange::current();
            // After the announcement, the display must hold a new Font built from the system's
            // current message font.
            ASSERT_TRUE(kit_test::announceSettings(display.get(), {}, WM_SETTINGCHANGE, SPI_SETNONCLIENTMETRICS));
            auto after = display->getSystemFont();
            EXPECT_NE(after.get(), before.get()) << c.change;
            EXPECT_FALSE(before->isDisposed()) << c.change << ": the old font stays for widgets that hold it";
            EXPECT_GE(display->supersededResources(), superseded + 1) << c.change;
            LOGFONTW made{};
            // GetObjectW reads back the LOGFONT behind the new handle, which is compared field by
            // field with what the system reports.
            ASSERT_NE(GetObjectW(after->handle, sizeof made, &made), 0) << c.change;
            EXPECT_EQ(std::wstring(made.lfFaceName), std::wstring(wanted.lfFaceName)) << c.change;
            EXPECT_EQ(made.lfHeight, wanted.lfHeight) << c.change;
            EXPECT_EQ(made.lfWeight, wanted.lfWeight) << c.change;
            EXPECT_EQ(made.lfItalic, wanted.lfItalic) << c.change;
            EXPECT_EQ(made.lfQuality, wanted.lfQuality) << c.change;
        }
        // Back to the font of before: replaced again.
        auto changed = display->getSystemFont();
        // The end of the block restored the system font, and announcing that is a change too, so
        // the font is replaced once more.
        ASSERT_TRUE(kit_test::announceSettings(display.get(), {}, WM_SETTINGCHANGE, SPI_SETNONCLIENTMETRICS));
        EXPECT_NE(display->getSystemFont().get(), changed.get()) << c.change;
    }
}

TEST_F(DisplayAppearanceTest, SettingsListenersMeasureAndDrawWithTheNewMessageFont) {
    auto label = Label::create(shell.get(), KIT::NONE);
    label->setText("Settings");
    // Measures the height of "Wg" in a TextLayout that has no font of its own, so it uses the
    // display's current font.
    const auto measure = [&] {
        auto layout = graphics::TextLayout::create(display.get());
        layout->setText("Wg");
        const int height = layout->getBounds().height;
        layout->dispose();
        return height;
    };
    const int oldHeight = measure();
    std::vector<std::string> steps;
    int layoutHeight = 0;
    // The listener measures inside the Settings event, so it proves the system font is already
    // replaced when listeners run. The steps vector shows that it ran once and to its end.
    auto listener = Listener::dgListener([&](Event*) {
        steps.push_back("settings");
        // A context on an image starts with the system font.
        auto image = graphics::Image::withSize(display.get(), 40, 20);
        auto gc = graphics::GC::create(image.get());
        // An ASSERT inside the lambda returns from the listener only, not from the test.
        ASSERT_TRUE(gc->getFont()) << "a context on an image has a font";
        EXPECT_FALSE(gc->getFont()->isDisposed());
        EXPECT_GT(gc->textExtent("Wg").y, 0);
        gc->drawText("Wg", 0, 0);
        gc->dispose();
        image->dispose();
        // So does a text layout without a font of its own.
        auto layout = graphics::TextLayout::create(display.get());
        layout->setText("Wg");
        layoutHeight = layout->getBounds().height;
        EXPECT_GT(layout->getLineMetrics(0)->getHeight(), 0);
        layout->dispose();
        steps.push_back("measured");
    });
    display->addListener(KIT::Settings, listener.get());
    {
        // The larger change sets a height of -40 and Courier New, which the label and the
        // listener's measures must follow.
        kit_test::MessageFontChange larger([](LOGFONTW& f) {
            f.lfHeight = -40;
            kit_test::setFace(f, L"Courier New");
        });
        ASSERT_TRUE(larger.applied());
        ASSERT_TRUE(
            kit_test::announceSettings(display.get(), {shell->getHandle()}, WM_SETTINGCHANGE, SPI_SETNONCLIENTMETRICS));
        EXPECT_EQ(steps, (std::vector<std::string>{"settings", "measured"}));
        // The listener's layout measured with the font the system has now.
        EXPECT_EQ(layoutHeight, measure());
        // The -40 height set above must measure taller than the font before it.
        EXPECT_GT(layoutHeight, oldHeight);
        // The label took the new system font.
        EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(label->getHandle(), WM_GETFONT, 0, 0)),
                  display->getSystemFont()->handle);
    }
    // The system font is back after the block; announcing it again lets the display and the label
    // take it before the listener is removed.
    kit_test::announceSettings(display.get(), {shell->getHandle()}, WM_SETTINGCHANGE, SPI_SETNONCLIENTMETRICS);
    display->removeListener(KIT::Settings, listener.get());
}

TEST_F(DisplayAppearanceTest, SystemQueries) {
    LOGFONTW font{};
    wcscpy(font.lfFaceName, L"Tahoma");
    EXPECT_EQ(Display::getFontName(font), "Tahoma");
    // A face name that fills the field without a terminator is read to its end only.
    for (wchar_t& c : font.lfFaceName) c = L'x';
    EXPECT_EQ(Display::getFontName(font), std::string(LF_FACESIZE, 'x'));
    EXPECT_GE(display->getIconDepth(), 4);
}

TEST_F(DisplayAppearanceTest, RegistryNumbersAreReadWithinTheirStoredSize) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\QuilloryAppearanceTest", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // Stores a REG_SZ of the given byte count, which need not cover the terminator or the whole
    // string.
    auto put = [&](const wchar_t* name, const wchar_t* units, DWORD bytes) {
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(units), bytes);
    };
    // Three wide units hold "16" with its terminator.
    put(L"terminated", L"16", 3 * sizeof(wchar_t));
    // "24" stored without its terminator, followed in memory by more digits.
    put(L"unterminated", L"2499", 2 * sizeof(wchar_t));
    // Five units hold "deep" with its terminator: a stored string that is no number.
    put(L"text", L"deep", 5 * sizeof(wchar_t));
    EXPECT_EQ(Display::readRegistryNumber(key, L"terminated", 4), 16);
    EXPECT_EQ(Display::readRegistryNumber(key, L"unterminated", 4), 24);
    // Text that is no number and a missing value both answer the default, 4.
    EXPECT_EQ(Display::readRegistryNumber(key, L"text", 4), 4);
    EXPECT_EQ(Display::readRegistryNumber(key, L"missing", 4), 4);
    RegCloseKey(key);
    // The test key is removed so nothing stays in the user's registry.
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\QuilloryAppearanceTest");
}

TEST_F(DisplayAppearanceTest, MoreSystemQueries) {
    auto icons = display->getIconSizes();
    ASSERT_EQ(icons.size(), 2u);
    EXPECT_GT(icons[0].x, 0);
    EXPECT_GE(icons[1].x, icons[0].x);
    EXPECT_EQ(display->getCursorSizes().size(), 1u);
    EXPECT_EQ(display->getDismissalAlignment(), KIT::LEFT);
    EXPECT_EQ(display->getDoubleClickTime(), static_cast<int>(GetDoubleClickTime()));
    // The check expects the test machine's high-contrast mode to be off.
    EXPECT_FALSE(display->getHighContrast());
}

// ---- Control colours, fonts, backgrounds, cursor ---------------------------------------------------

TEST_F(ControlAppearanceTest, BackgroundTakesEffectReadsBackAndPaints) {
    auto child = Composite::create(shell.get(), 0);
    child->setBounds(0, 0, 40, 30);
    EXPECT_EQ(child->getBackground()->handle, static_cast<int>(GetSysColor(COLOR_BTNFACE)));

    auto red = Color::create(display.get(), 255, 0, 0);
    child->setBackground(red.get());
    EXPECT_EQ(child->getBackground()->handle, kRed);
    // The centre pixel (20, 15) of the printed 40x30 control must be the red that was set.
    EXPECT_EQ(pixelAt(printed(display.get(), child.get(), 40, 30).get(), 20, 15), kRed);

    // null brings back the default: getBackground still answers a colour, the button face, and the
    // control paints with it.
    child->setBackground(nullptr);
    ASSERT_TRUE(child->getBackground());
    EXPECT_EQ(child->getBackground()->handle, static_cast<int>(GetSysColor(COLOR_BTNFACE)));
    EXPECT_EQ(pixelAt(printed(display.get(), child.get(), 40, 30).get(), 20, 15),
              static_cast<int>(GetSysColor(COLOR_BTNFACE)));

    // A colour disposed before use is rejected by both setters.
    auto gone = Color::create(display.get(), 1, 2, 3);
    gone->dispose();
    expectError(KIT::ERROR_ARGUMENT_NOT_VALID, [&] { child->setBackground(gone.get()); });
    expectError(KIT::ERROR_ARGUMENT_NOT_VALID, [&] { child->setForeground(gone.get()); });

    child->setForeground(red.get());
    EXPECT_EQ(child->getForeground()->handle, kRed);
    child->setForeground(nullptr);
    EXPECT_EQ(child->getForeground()->handle, static_cast<int>(GetSysColor(COLOR_WINDOWTEXT)));

    // A foreground set again is pushed again: the window repaints.
    shell->open();
    child->setForeground(red.get());
    pump(display.get());
    // ValidateRect clears what the pump left, so the update region found below comes only from the
    // second setForeground.
    ValidateRect(child->getHandle(), nullptr);
    child->setForeground(red.get());
    RECT pending{};
    EXPECT_TRUE(GetUpdateRect(child->getHandle(), &pending, FALSE));
}

TEST_F(ControlAppearanceTest, ChildrenInheritTheColourOnlyInTheModeThatAsksForIt) {
    auto parent = Composite::create(shell.get(), 0);
    parent->setBounds(0, 0, 100, 60);
    auto child = Composite::create(parent.get(), 0);
    child->setBounds(10, 10, 40, 30);
    auto blue = Color::create(display.get(), 0, 0, 255);
    parent->setBackground(blue.get());

    EXPECT_NE(child->getBackground()->handle, kBlue);  // INHERIT_NONE
    // INHERIT_DEFAULT: children that show a themed background (composites do) inherit.
    parent->setBackgroundMode(KIT::INHERIT_DEFAULT);
    EXPECT_EQ(child->getBackground()->handle, kBlue);

    // With INHERIT_FORCE the child both reports and paints blue, at (5, 5) of its print.
    parent->setBackgroundMode(KIT::INHERIT_FORCE);
    EXPECT_EQ(child->getBackground()->handle, kBlue);
    EXPECT_EQ(pixelAt(printed(display.get(), child.get(), 40, 30).get(), 5, 5), kBlue);

    // The child's own colour wins over the inherited one.
    auto green = Color::create(display.get(), 0, 255, 0);
    child->setBackground(green.get());
    EXPECT_EQ(child->getBackground()->handle, kGreen);
}

TEST_F(ControlAppearanceTest, BackgroundImageTilesFromItsOwnersOrigin) {
    auto parent = Composite::create(shell.get(), 0);
    parent->setBounds(0, 0, 100, 60);
    // INHERIT_FORCE hands the parent's tile to its children, which the child's getBackgroundImage
    // shows below.
    parent->setBackgroundMode(KIT::INHERIT_FORCE);
    // A 2 x 1 tile: red at even x, blue at odd x (of the parent's client area).
    auto tile = graphics::Image::withSize(display.get(), 2, 1);
    {
        auto gc = graphics::GC::create(tile.get());
        SetPixel(gc->handle, 0, 0, kRed);
        SetPixel(gc->handle, 1, 0, kBlue);
        gc->dispose();
    }
    parent->setBackgroundImage(tile.get());
    EXPECT_EQ(parent->getBackgroundImage().get(), tile.get());
    auto child = Composite::create(parent.get(), 0);
    child->setBounds(11, 3, 20, 10);  // odd offset: the child's x 0 is the parent's x 11
    EXPECT_EQ(child->getBackgroundImage().get(), tile.get());

    auto image = printed(display.get(), child.get(), 20, 10);
    // Child x 0 is parent x 11, which is odd, so blue; child x 1 is parent x 12, which is even, so
    // red.
    EXPECT_EQ(pixelAt(image.get(), 0, 0), kBlue);
    EXPECT_EQ(pixelAt(image.get(), 1, 0), kRed);

    auto icon = display->getSystemImage(KIT::ICON_ERROR);
    // An icon is not accepted as a background image, and the tile set before stays.
    expectError(KIT::ERROR_ARGUMENT_NOT_VALID, [&] { parent->setBackgroundImage(icon.get()); });
    EXPECT_EQ(parent->getBackgroundImage().get(), tile.get());
}

TEST_F(ControlAppearanceTest, MovedChildRepaintsAnInheritedTiledBackground) {
    auto parent = Composite::create(shell.get(), 0);
    parent->setBounds(0, 0, 100, 60);
    parent->setBackgroundMode(KIT::INHERIT_FORCE);
    auto child = Composite::create(parent.get(), 0);
    child->setBounds(10, 10, 20, 10);
    shell->open();
    pump(display.get());
    // True when Windows has an update region pending for the child.
    auto updatePending = [&] {
        RECT r{};
        return GetUpdateRect(child->getHandle(), &r, FALSE) != 0;
    };
    // A plain colour does not shift with the window: a move leaves it painted.
    ValidateRect(child->getHandle(), nullptr);
    // WM_MOVE is sent straight to the child with its current position, so only the control's own
    // handling can invalidate it.
    SendMessageW(child->getHandle(), WM_MOVE, 0, MAKELPARAM(10, 10));
    EXPECT_FALSE(updatePending());

    // The tiles line up with the parent's origin, so a moved child paints them again.
    auto tile = graphics::Image::withSize(display.get(), 2, 1);
    parent->setBackgroundImage(tile.get());
    pump(display.get());
    ValidateRect(child->getHandle(), nullptr);
    // The same move now leaves an update region, because the tile offsets depend on the child's
    // place in the parent.
    SendMessageW(child->getHandle(), WM_MOVE, 0, MAKELPARAM(10, 10));
    EXPECT_TRUE(updatePending());
    parent->setBackgroundImage(nullptr);
}

TEST_F(ControlAppearanceTest, NativeChildColoursComeFromTheBackgroundControl) {
    auto child = Composite::create(shell.get(), 0);
    HDC hdc = GetDC(child->getHandle());
    // Nothing set: the default colouring.
    EXPECT_FALSE(child->wmColorChild(reinterpret_cast<WPARAM>(hdc), 0));
    auto red = Color::create(display.get(), 255, 0, 0);
    child->setBackground(red.get());
    // With a background set, wmColorChild answers a brush of that colour and sets the same colour
    // as the DC's background.
    Result r = child->wmColorChild(reinterpret_cast<WPARAM>(hdc), 0);
    ASSERT_TRUE(r);
    LOGBRUSH brush{};
    GetObjectW(reinterpret_cast<HBRUSH>(*r), sizeof(brush), &brush);
    EXPECT_EQ(brush.lbColor, static_cast<COLORREF>(kRed));
    EXPECT_EQ(GetBkColor(hdc), static_cast<COLORREF>(kRed));
    ReleaseDC(child->getHandle(), hdc);
}

TEST_F(ControlAppearanceTest, FontTakesEffectAndFollowsTheSystemFont) {
    auto child = Composite::create(shell.get(), 0);
    // A control with no font of its own reports the display's system font handle.
    HFONT system = display->getSystemFontHandle();
    EXPECT_EQ(child->getFont()->handle, system);

    auto font = graphics::Font::create(display.get(), "Tahoma", 14, KIT::BOLD);
    child->setFont(font.get());
    EXPECT_EQ(child->getFont().get(), font.get());
    // WM_GETFONT shows that the font reached the native window.
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(child->getHandle(), WM_GETFONT, 0, 0)), font->handle);

    child->setFont(nullptr);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(child->getHandle(), WM_GETFONT, 0, 0)), system);

    // A change of the system font reaches controls that use it, not others.
    auto other = Composite::create(shell.get(), 0);
    other->setFont(font.get());
    auto newFont = graphics::Font::create(display.get(), "Tahoma", 9, KIT::NORMAL);
    auto oldFont = display->getSystemFont();
    // updateFont swaps the old font for the new one only where the control uses the old font.
    // child has no font of its own and follows; other keeps its Tahoma 14.
    child->updateFont(oldFont.get(), newFont.get());
    other->updateFont(oldFont.get(), newFont.get());
    EXPECT_EQ(child->getFont().get(), newFont.get());
    EXPECT_EQ(other->getFont().get(), font.get());

    font->dispose();
    // A disposed font is rejected.
    expectError(KIT::ERROR_ARGUMENT_NOT_VALID, [&] { child->setFont(font.get()); });
    other->dispose();
    child->dispose();
    newFont->dispose();
}

TEST_F(ControlAppearanceTest, GraphicsContextOnAControlTakesItsColoursAndFont) {
    auto parent = Composite::create(shell.get(), 0);
    parent->setBounds(0, 0, 100, 60);
    auto child = Composite::create(parent.get(), 0);
    child->setBounds(10, 10, 40, 30);
    {
        // A GC on a fresh control starts with the control's own colours and the system font.
        auto gc = graphics::GC::create(child.get());
        EXPECT_EQ(gc->getForeground()->handle, child->getForeground()->handle);
        EXPECT_EQ(gc->getBackground()->handle, child->getBackground()->handle);
        EXPECT_EQ(gc->getFont()->handle, display->getSystemFontHandle());
        gc->dispose();
    }
    auto red = Color::create(display.get(), 255, 0, 0);
    auto blue = Color::create(display.get(), 0, 0, 255);
    auto font = graphics::Font::create(display.get(), "Tahoma", 14, KIT::BOLD);
    child->setForeground(red.get());
    child->setFont(font.get());
    // The background shows through from the parent.
    parent->setBackground(blue.get());
    parent->setBackgroundMode(KIT::INHERIT_FORCE);
    // The GC takes the child's red, the child's font and the blue the child inherits through
    // INHERIT_FORCE.
    auto gc = graphics::GC::create(child.get());
    EXPECT_EQ(gc->getForeground()->handle, kRed);
    EXPECT_EQ(gc->getBackground()->handle, kBlue);
    EXPECT_EQ(gc->getFont()->handle, font->handle);
    // And they are what it draws with.
    gc->drawText("x", 0, 0);
    // Reading the DC itself proves the GC pushed these values, not only reported them.
    EXPECT_EQ(GetTextColor(gc->handle), static_cast<COLORREF>(kRed));
    EXPECT_EQ(GetBkColor(gc->handle), static_cast<COLORREF>(kBlue));
    EXPECT_EQ(GetCurrentObject(gc->handle, OBJ_FONT), font->handle);
    gc->dispose();
    font->dispose();
}

TEST_F(ControlAppearanceTest, CursorIsInheritedAndAnswersSetCursor) {
    auto parent = Composite::create(shell.get(), 0);
    auto child = Composite::create(parent.get(), 0);
    EXPECT_FALSE(child->getCursor());
    // Without a cursor anywhere the class cursor applies.
    EXPECT_FALSE(child->onSetCursor(reinterpret_cast<WPARAM>(child->getHandle()), MAKELPARAM(HTCLIENT, 0)));

    auto cross = graphics::Cursor::create(display.get(), kCursorCross);
    parent->setCursor(cross.get());
    EXPECT_EQ(parent->getCursor().get(), cross.get());
    EXPECT_FALSE(child->getCursor());
    // findCursor walks up to the parent's cross, and WM_SETCURSOR for the client area answers 1
    // and makes the cross the current cursor.
    EXPECT_EQ(child->findCursor(), cross.get());
    EXPECT_EQ(SendMessageW(child->getHandle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(child->getHandle()),
                           MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
              1);
    EXPECT_EQ(GetCursor(), cross->handle);
    // Outside the client area the frame's own cursor applies.
    EXPECT_FALSE(child->onSetCursor(reinterpret_cast<WPARAM>(child->getHandle()), MAKELPARAM(HTBORDER, 0)));

    parent->setCursor(nullptr);
    // After the parent's cursor is cleared, no control in the chain has one.
    EXPECT_EQ(child->findCursor(), nullptr);

    // Under the mouse the new cursor shows at once; elsewhere it waits for the mouse.
    parent->setBounds(0, 0, 200, 100);
    child->setBounds(0, 0, 100, 100);
    auto aside = Composite::create(parent.get(), 0);
    aside->setBounds(100, 0, 100, 100);
    shell->open();
    pump(display.get());
    POINT centre{50, 50};
    ClientToScreen(child->getHandle(), &centre);
    // The pointer must be over the child's centre for the checks below.
    ASSERT_TRUE(pointerTo(centre));
    auto hand = graphics::Cursor::create(display.get(), kCursorHand);
    // The current cursor is cleared first, so a hand cursor below can only have come from
    // setCursor.
    SetCursor(nullptr);
    child->setCursor(hand.get());
    EXPECT_EQ(GetCursor(), hand->handle);
    // aside is not under the pointer, so setting its cursor leaves the hand showing.
    aside->setCursor(cross.get());
    EXPECT_EQ(GetCursor(), hand->handle);
    child->setCursor(nullptr);
    aside->setCursor(nullptr);
    hand->dispose();
    cross->dispose();
    // cross was disposed, so setting it is rejected.
    expectError(KIT::ERROR_ARGUMENT_NOT_VALID, [&] { parent->setCursor(cross.get()); });
}

// ---- Composite painting -----------------------------------------------------------------------------

// Records the Paint events of a canvas and the background pixel it saw.
struct PaintProbe {
    // Adds its recorder as a Paint listener. Each event stores the rectangle, the count and the
    // pixel at (x + 1, y + 1), one step inside the rectangle's corner.
    explicit PaintProbe(Composite* canvas) {
        recorder = make<Recorder>();
        // The action captures this, so the probe must stay alive as long as its recorder can be
        // called.
        recorder->action = [this](Event* e) {
            rects.push_back({e->x, e->y, e->width, e->height});
            counts.push_back(e->count);
            pixels.push_back(static_cast<int>(GetPixel(e->gc->handle, e->x + 1, e->y + 1)));
        };
        canvas->addListener(KIT::Paint, recorder.get());
    }
    Ref<Recorder> recorder;
    std::vector<std::vector<int>> rects;
    std::vector<int> counts, pixels;
};

TEST_F(CompositePaintTest, BackgroundIsPaintedBeforeThePaintEvent) {
    shell->open();
    // Plain and double-buffered canvases must both have the green background in place when the
    // listener reads its pixel.
    for (int style : {0, static_cast<int>(KIT::DOUBLE_BUFFERED)}) {
        auto canvas = Composite::create(shell.get(), style);
        canvas->setBounds(0, 0, 60, 40);
        auto green = Color::create(display.get(), 0, 255, 0);
        canvas->setBackground(green.get());
        PaintProbe probe(canvas.get());
        // The pump lets the first paints run, and clearing then leaves only what the next forced
        // paint records.
        pump(display.get());
        probe.rects.clear();
        probe.pixels.clear();
        InvalidateRect(canvas->getHandle(), nullptr, TRUE);
        // UpdateWindow paints synchronously, so the probe has its event when this call returns.
        UpdateWindow(canvas->getHandle());
        // There is one event for the whole 60x40 area, because invalidating it all leaves a single
        // rectangle.
        ASSERT_EQ(probe.rects.size(), 1u) << style;
        EXPECT_EQ(probe.rects[0], (std::vector<int>{0, 0, 60, 40})) << style;
        EXPECT_EQ(probe.pixels[0], kGreen) << style;
        canvas->dispose();
    }
}

TEST_F(CompositePaintTest, AListenerMayDisposeTheCanvasWhilePainting) {
    shell->open();
    // NO_MERGE_PAINTS is included because its pass sends one event per rectangle and must also
    // stop once the canvas is gone.
    const int styles[] = {0, static_cast<int>(KIT::DOUBLE_BUFFERED), static_cast<int>(KIT::NO_MERGE_PAINTS)};
    for (int style : styles) {
        auto canvas = Composite::create(shell.get(), style);
        canvas->setBounds(0, 0, 60, 40);
        HWND hwnd = canvas->getHandle();
        // Without clipping bits the paint adds them for its duration.
        SetWindowLongPtrW(hwnd, GWL_STYLE, GetWindowLongPtrW(hwnd, GWL_STYLE) & ~WS_CLIPCHILDREN);
        auto recorder = make<Recorder>();
        Ref<graphics::GC> seen;
        // The listener keeps the event's GC and disposes the canvas from inside the paint. The
        // pass must then stop, dispose the GC and destroy the window.
        recorder->action = [&](Event* e) {
            seen = Ref<graphics::GC>(e->gc.get());
            canvas->dispose();
        };
        canvas->addListener(KIT::Paint, recorder.get());
        InvalidateRect(hwnd, nullptr, TRUE);
        UpdateWindow(hwnd);
        pump(display.get());
        EXPECT_EQ(recorder->count(KIT::Paint), 1) << style;
        // The Paint listener ran once, and disposal then left the canvas, its GC and its window
        // all gone.
        EXPECT_TRUE(canvas->isDisposed()) << style;
        ASSERT_TRUE(seen);
        EXPECT_TRUE(seen->isDisposed()) << style;
        EXPECT_FALSE(IsWindow(hwnd)) << style;
    }
}

TEST_F(CompositePaintTest, UnmergedPaintsArriveOncePerRectangle) {
    shell->open();
    auto canvas = Composite::create(shell.get(), KIT::NO_MERGE_PAINTS);
    canvas->setBounds(0, 0, 120, 60);
    PaintProbe probe(canvas.get());
    pump(display.get());
    probe.rects.clear();
    probe.counts.clear();
    // Validating first leaves only the three rectangles below pending.
    ValidateRect(canvas->getHandle(), nullptr);
    for (int x : {0, 40, 80}) {
        // x = 0, 40 and 80 with y = x / 4 give three separate 20x10 rectangles at (0, 0), (40, 10)
        // and (80, 20).
        RECT r{x, x / 4, x + 20, x / 4 + 10};
        InvalidateRect(canvas->getHandle(), &r, TRUE);
    }
    // UpdateWindow sends the paint at once, so the probe holds all three events here.
    UpdateWindow(canvas->getHandle());
    ASSERT_EQ(probe.counts.size(), 3u);
    // count is how many events of this paint still follow, so three rectangles count down 2, 1, 0.
    EXPECT_EQ(probe.counts, (std::vector<int>{2, 1, 0}));
    for (const auto& r : probe.rects) {
        EXPECT_EQ(r[2], 20);
        EXPECT_EQ(r[3], 10);
    }
}

TEST_F(CompositePaintTest, TransparentCanvasDrawsOverWhatIsOnScreen) {
    shell->open();
    auto canvas = Composite::create(shell.get(), KIT::TRANSPARENT);
    canvas->setBounds(0, 0, 60, 40);
    auto green = Color::create(display.get(), 0, 255, 0);
    canvas->setBackground(green.get());  // never drawn: the canvas is transparent
    PaintProbe probe(canvas.get());
    auto painter = make<Recorder>();
    // Fills the left half, x 0 to 30, red through the event's GC.
    painter->action = [](Event* e) {
        HBRUSH red = CreateSolidBrush(kRed);
        RECT left{0, 0, 30, 40};
        FillRect(e->gc->handle, &left, red);
        DeleteObject(red);
    };
    canvas->addListener(KIT::Paint, painter.get());
    pump(display.get());
    const HWND hwnd = canvas->getHandle();
    auto fillWindow = [&](COLORREF colour) {
        HDC dc = GetDC(hwnd);
        HBRUSH brush = CreateSolidBrush(colour);
        RECT all{0, 0, 60, 40};
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        ReleaseDC(hwnd, dc);
    };
    // The window is filled blue outside a paint, and the invalidation asks for no erase, so a
    // transparent canvas finds blue when it paints.
    fillWindow(kBlue);
    probe.pixels.clear();
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
    // The listener starts from the screen content, and what it draws lands on screen.
    ASSERT_EQ(probe.pixels.size(), 1u);
    // The probe was added before the painter, and (1, 1) lies in the half the painter fills red,
    // so blue there means it was read before the fill.
    EXPECT_EQ(probe.pixels[0], kBlue);
    HDC dc = GetDC(hwnd);
    // (10, 10) is in the painted left half; (45, 10) is outside it and keeps the blue.
    EXPECT_EQ(static_cast<int>(GetPixel(dc, 10, 10)), kRed);
    EXPECT_EQ(static_cast<int>(GetPixel(dc, 45, 10)), kBlue);
    ReleaseDC(hwnd, dc);
}

TEST_F(CompositePaintTest, CompositePaintsItsChildrensInheritedBackground) {
    auto parent = Composite::create(shell.get(), 0);
    parent->setBounds(0, 0, 100, 60);
    auto red = Color::create(display.get(), 255, 0, 0);
    parent->setBackground(red.get());
    parent->setBackgroundMode(KIT::INHERIT_FORCE);
    auto child = Composite::create(parent.get(), 0);
    // The child covers x 50 to 80 and y 20 to 50 of the parent.
    child->setBounds(50, 20, 30, 30);
    auto image = printed(display.get(), parent.get(), 100, 60);
    EXPECT_EQ(pixelAt(image.get(), 10, 10), kRed);
    EXPECT_EQ(pixelAt(image.get(), 60, 30), kRed);  // inside the child
    // A hidden control prints too.
    child->setVisible(false);
    // The child's print at (5, 5) is still red, so painting the inherited background does not
    // depend on visibility.
    EXPECT_EQ(pixelAt(printed(display.get(), child.get(), 30, 30).get(), 5, 5), kRed);
}

TEST_F(CompositePaintTest, DialogCodeAsksForKeysOnlyWithKeyListeners) {
    auto canvas = Composite::create(shell.get(), 0);
    // Without key listeners the canvas asks the dialog manager for no keys.
    EXPECT_EQ(SendMessageW(canvas->getHandle(), WM_GETDLGCODE, 0, 0), 0);
    auto recorder = make<Recorder>();
    canvas->addListener(KIT::KeyDown, recorder.get());
    EXPECT_EQ(SendMessageW(canvas->getHandle(), WM_GETDLGCODE, 0, 0), 7);
    // The keys it now asks for reach the listener that made it ask (a key
    // with no character: a character's key waits for its WM_CHAR).
    SendMessageW(canvas->getHandle(), WM_KEYDOWN, VK_F5, 0);
    EXPECT_EQ(recorder->count(KIT::KeyDown), 1);
    Composite::create(canvas.get(), 0);
    // Once the canvas has a child, the answer gains 0x100; a NO_FOCUS canvas with a key listener
    // answers the same 0x107.
    EXPECT_EQ(SendMessageW(canvas->getHandle(), WM_GETDLGCODE, 0, 0), 0x107);
    auto unfocused = Composite::create(shell.get(), KIT::NO_FOCUS);
    unfocused->addListener(KIT::KeyDown, recorder.get());
    EXPECT_EQ(SendMessageW(unfocused->getHandle(), WM_GETDLGCODE, 0, 0), 0x107);
}

TEST_F(CompositePaintTest, FontQueryAnswersTheControlsFont) {
    auto canvas = Composite::create(shell.get(), 0);
    auto font = graphics::Font::create(display.get(), "Tahoma", 12, KIT::NORMAL);
    canvas->setFont(font.get());
    // WM_GETFONT on the native window answers the handle of the font set through the control.
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(canvas->getHandle(), WM_GETFONT, 0, 0)), font->handle);
    canvas->dispose();
    font->dispose();
}

}  // namespace
