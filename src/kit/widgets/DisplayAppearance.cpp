// The display's side of the system's look: scheme colours, the message
// icons, the standard cursors, the sort indicators, theme handles, image
// lists that controls share, a few metrics, and what happens when the user
// changes system settings.
#include <algorithm>
#include <cassert>
#include <cstring>

#include "kit/KIT.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/Cursor.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/Image.h"
#include "kit/graphics/ImageData.h"
#include "kit/graphics/PaletteData.h"
#include "kit/graphics/RGB.h"
#include "kit/widgets/ImageList.h"
#include "kit/internal/win32/Handles.h"
#include "kit/internal/win32/OS.h"
#include "kit/widgets/Composite.h"
#include "kit/widgets/Control.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Shell.h"

namespace kit::widgets {

using graphics::Color;
using graphics::Image;
using graphics::Point;
using kit::internal::win32::OS;
using kit::internal::win32::UniqueKey;

namespace {

// GetSysColor index of the scheme colours 17 .. 35.
constexpr int kSchemeIndex[] = {
    COLOR_3DDKSHADOW,
    COLOR_BTNSHADOW,
    COLOR_3DLIGHT,
    COLOR_BTNHIGHLIGHT,
    COLOR_WINDOWTEXT,
    COLOR_BTNFACE,
    COLOR_WINDOWFRAME,
    COLOR_WINDOWTEXT,
    COLOR_WINDOW,
    COLOR_HIGHLIGHT,
    COLOR_HIGHLIGHTTEXT,
    COLOR_INFOTEXT,
    COLOR_INFOBK,
    COLOR_CAPTIONTEXT,
    COLOR_ACTIVECAPTION,
    COLOR_GRADIENTACTIVECAPTION,
    COLOR_INACTIVECAPTIONTEXT,
    COLOR_INACTIVECAPTION,
    COLOR_GRADIENTINACTIVECAPTION,
};

// Leaves *font untouched when the query fails, so callers must check the result before using it.
bool readMessageFont(LOGFONTW* font) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 0, &metrics, 0)) return false;
    *font = metrics.lfMessageFont;
    return true;
}

// Compares field by field and the face name only up to its terminator, so bytes after the
// terminator in lfFaceName never make two fonts differ.
bool sameLogFont(const LOGFONTW& a, const LOGFONTW& b) {
    return a.lfHeight == b.lfHeight && a.lfWidth == b.lfWidth && a.lfEscapement == b.lfEscapement &&
           a.lfOrientation == b.lfOrientation && a.lfWeight == b.lfWeight && a.lfItalic == b.lfItalic &&
           a.lfUnderline == b.lfUnderline && a.lfStrikeOut == b.lfStrikeOut && a.lfCharSet == b.lfCharSet &&
           a.lfOutPrecision == b.lfOutPrecision && a.lfClipPrecision == b.lfClipPrecision &&
           a.lfQuality == b.lfQuality && a.lfPitchAndFamily == b.lfPitchAndFamily &&
           Display::getFontName(a) == Display::getFontName(b);
}

// Draws an open polyline of horizontal and vertical steps into an image the
// way a pen of width one does: every segment up to, not including, its end.
void polyline(graphics::ImageData& data, int pixel, std::initializer_list<Point> points) {
    // Each pair of points draws from the earlier one towards the later, one pixel per step, and
    // the last point is never drawn.
    const Point* prev = nullptr;
    for (const Point& p : points) {
        if (prev) {
            // The sign of each difference gives the step. For example, (1,6) to (1,4) gives dx 0,
            // dy -1 and sets (1,6) and (1,5).
            int dx = (p.x > prev->x) - (p.x < prev->x), dy = (p.y > prev->y) - (p.y < prev->y);
            for (int x = prev->x, y = prev->y; x != p.x || y != p.y; x += dx, y += dy) data.setPixel(x, y, pixel);
        }
        prev = &p;
    }
}

}  // namespace

// ---- Colours, font name, metrics -------------------------------------------------------------

Ref<Color> Display::getSystemColor(int id) {
    // Only ids 17 .. 35 are read from the scheme table. Every other id goes to the device's own
    // colours.
    checkDevice();
    if (id < KIT::COLOR_WIDGET_DARK_SHADOW || id > KIT::COLOR_TITLE_INACTIVE_BACKGROUND_GRADIENT)
        return Device::getSystemColor(id);
    // The offset maps the ids onto the table in order. For example, id 17 reads COLOR_3DDKSHADOW
    // and id 35 reads COLOR_GRADIENTINACTIVECAPTION.
    DWORD pixel = GetSysColor(kSchemeIndex[id - KIT::COLOR_WIDGET_DARK_SHADOW]);
    // Schemes without caption gradients answer black: use the plain caption.
    if (pixel == 0 && id == KIT::COLOR_TITLE_BACKGROUND_GRADIENT) pixel = GetSysColor(COLOR_ACTIVECAPTION);
    if (pixel == 0 && id == KIT::COLOR_TITLE_INACTIVE_BACKGROUND_GRADIENT) pixel = GetSysColor(COLOR_INACTIVECAPTION);
    // Each call makes a new Color from the pixel. Nothing is cached here, so a scheme change shows
    // on the next call.
    return Color::createFromHandle(this, static_cast<int>(pixel));
}

std::string Display::getFontName(const LOGFONTW& font) {
    // The face name is a fixed array: never read past it, terminated or not.
    const size_t length = wcsnlen(font.lfFaceName, LF_FACESIZE);
    // The length is at most LF_FACESIZE characters, so an unterminated name gives all 32.
    return OS::fromWide(font.lfFaceName, static_cast<int>(length));
}

int Display::getIconDepth() {
    checkDevice();
    // On version 5.1 or later with a display of 24 bits or more the answer is 32 without reading
    // the registry.
    if (OS::WIN32_VERSION >= OS::makeVersion(5, 1) && getDepth() >= 24) return 32;
    UniqueKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop\\WindowMetrics", 0, KEY_READ, key.put()) !=
        ERROR_SUCCESS)
        return 4;
    return readRegistryNumber(key.get(), L"Shell Icon BPP", 4);
}

int Display::readRegistryNumber(HKEY key, const wchar_t* name, int fallback) {
    DWORD size = 0;
    // The first query asks only for the size in bytes. A missing or empty value returns the
    // fallback.
    if (RegQueryValueExW(key, name, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS || size == 0) return fallback;
    // The extra zero character keeps the buffer terminated even when the stored text has none.
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, 0);
    // The second query reports in read how many bytes it wrote, and that count, not the first
    // size, bounds the text.
    DWORD read = size;
    if (RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()), &read) != ERROR_SUCCESS)
        return fallback;
    // A stored text need not end in a zero: bound it by the bytes read.
    const size_t count = std::min<size_t>(read / sizeof(wchar_t), buffer.size());
    const std::wstring text(buffer.data(), wcsnlen(buffer.data(), count));
    // Only one to nine decimal digits are accepted, so std::stoi cannot overflow an int. For
    // example, "16" gives 16, while "-1", "0x20" or "1234567890" give the fallback.
    if (text.empty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; }))
        return fallback;
    return std::stoi(text);
}

std::vector<Point> Display::getIconSizes() {
    checkDevice();
    // The small icon size comes first, then the large one.
    return {Point(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON)),
            Point(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON))};
}

std::vector<Point> Display::getCursorSizes() {
    checkDevice();
    return {Point(GetSystemMetrics(SM_CXCURSOR), GetSystemMetrics(SM_CYCURSOR))};
}

bool Display::getHighContrast() {
    checkDevice();
    HIGHCONTRASTW contrast{};
    contrast.cbSize = sizeof(contrast);
    // A failed query counts as high contrast being off.
    if (!SystemParametersInfoW(SPI_GETHIGHCONTRAST, 0, &contrast, 0)) return false;
    return (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

int Display::getDismissalAlignment() {
    checkDevice();
    // Always answers LEFT, whatever the system settings are.
    return KIT::LEFT;
}

int Display::getDoubleClickTime() {
    checkDevice();
    return static_cast<int>(GetDoubleClickTime());
}

// ---- Icons, cursors, sort indicators ---------------------------------------------------------

Ref<Image> Display::getSystemImage(int id) {
    checkDevice();
    Ref<Image>* field = nullptr;
    const wchar_t* resource = nullptr;
    // Each icon id selects the cache field it lives in and the system resource it loads from. Any
    // other id gives null.
    switch (id) {
    case KIT::ICON_ERROR:
        field = &errorImage_;
        resource = IDI_HAND;
        break;
    case KIT::ICON_INFORMATION:
    // ICON_WORKING shares the information icon and its cache field.
    case KIT::ICON_WORKING:
        field = &infoImage_;
        resource = IDI_ASTERISK;
        break;
    case KIT::ICON_QUESTION:
        field = &questionImage_;
        resource = IDI_QUESTION;
        break;
    case KIT::ICON_WARNING:
        field = &warningIcon_;
        resource = IDI_EXCLAMATION;
        break;
    default: return nullptr;
    }
    // An icon is loaded once per cache field. saveResources empties the fields, so the next call
    // after a settings change loads the icon again.
    if (!*field) {
        HANDLE icon = LoadImageW(nullptr, resource, IMAGE_ICON, 0, 0, LR_SHARED);
        *field = Image::createFromHandle(this, KIT::ICON, icon);
    }
    return *field;
}

Ref<graphics::Cursor> Display::getSystemCursor(int id) {
    checkDevice();
    if (id < 0 || id >= graphics::Cursor::STYLE_COUNT) return nullptr;
    // The table is sized on first use. It keeps its size when saveResources empties the entries,
    // but releaseAppearance clears it, so it may need resizing again.
    if (cursors_.empty()) cursors_.resize(graphics::Cursor::STYLE_COUNT);
    if (!cursors_[id]) cursors_[id] = graphics::Cursor::create(this, id);
    return cursors_[id];
}

Ref<Image> Display::getSortImage(int direction) {
    checkDevice();
    // Only UP and DOWN have an arrow. Any other direction gives null.
    Ref<Image>* field = direction == KIT::UP ? &upArrow_ : direction == KIT::DOWN ? &downArrow_ : nullptr;
    if (!field) return nullptr;
    // A cached arrow keeps the colours it was built with. updateImages disposes it so the next
    // call repaints it in the current scheme.
    if (*field) return *field;
    Ref<Color> shadow = getSystemColor(KIT::COLOR_WIDGET_NORMAL_SHADOW);
    Ref<Color> highlight = getSystemColor(KIT::COLOR_WIDGET_HIGHLIGHT_SHADOW);
    Ref<Color> face = getSystemColor(KIT::COLOR_WIDGET_BACKGROUND);
    auto palette =
        make<graphics::PaletteData>(std::vector<graphics::RGB>{shadow->getRGB(), highlight->getRGB(), face->getRGB()});
    // Pixel values: 0 shadow, 1 highlight, 2 face; the face shows through.
    constexpr int kShadow = 0, kHighlight = 1, kFace = 2;
    // An 8 by 8 image at depth 4 holds the three palette entries.
    auto data = make<graphics::ImageData>(8, 8, 4, palette);
    // Every pixel not drawn below stays the face value, and that value is transparent.
    data->transparentPixel = kFace;
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) data->setPixel(x, y, kFace);
    if (direction == KIT::UP) {
        // The shadow runs up the left side of the triangle: (0,6), then (1,6) to (1,4), and so on
        // up to the tip at (3,1). The highlight draws the bottom row and the right side.
        polyline(*data, kShadow, {{0, 6}, {1, 6}, {1, 4}, {2, 4}, {2, 2}, {3, 2}, {3, 1}});
        polyline(*data, kHighlight, {{0, 7}, {7, 7}, {7, 6}, {6, 6}, {6, 4}, {5, 4}, {5, 2}, {4, 2}, {4, 1}});
    } else {
        // For the downward arrow the shadow takes the top row and the left side, and the highlight
        // the lower right side up to (7,1).
        polyline(*data, kShadow, {{7, 0}, {0, 0}, {0, 1}, {1, 1}, {1, 3}, {2, 3}, {2, 5}, {3, 5}, {3, 6}});
        polyline(*data, kHighlight, {{4, 6}, {4, 5}, {5, 5}, {5, 3}, {6, 3}, {6, 1}, {7, 1}});
    }
    *field = Image::fromImageData(this, data);
    return *field;
}

// ---- Themes ------------------------------------------------------------------------------------

HTHEME Display::openTheme(std::unique_ptr<void, ThemeCloser>& slot, const wchar_t* name) {
    // A theme is opened only when its slot is empty and the entry point exists. A failed open
    // leaves the slot empty, so the next call tries again.
    if (!slot && OS::OpenThemeData) slot.reset(OS::OpenThemeData(hwndMessage, name));
    // Gives null when theming is unavailable, and callers must handle that.
    return static_cast<HTHEME>(slot.get());
}

HTHEME Display::getButtonTheme() { return openTheme(buttonTheme_, L"BUTTON"); }
HTHEME Display::getExplorerBarTheme() { return openTheme(explorerBarTheme_, L"EXPLORERBAR"); }
HTHEME Display::getScrollBarTheme() { return openTheme(scrollBarTheme_, L"SCROLLBAR"); }
HTHEME Display::getTabTheme() { return openTheme(tabTheme_, L"TAB"); }

void Display::closeThemes() {
    // Resetting each slot closes the handle it holds through ThemeCloser. The next getter call
    // opens a fresh one.
    editTheme_.reset();
    buttonTheme_.reset();
    explorerBarTheme_.reset();
    scrollBarTheme_.reset();
    tabTheme_.reset();
}

// ---- Shared image lists ------------------------------------------------------------------------

Ref<ImageList> Display::getCachedImageList(ImageListCache& cache, int style, int width, int height) {
    // A list is shared only when its image size and its style both match the request.
    for (const Ref<ImageList>& list : cache) {
        Point size = list->getImageSize();
        if (size.x == width && size.y == height && list->getStyle() == style) {
            // Each hand-out adds one reference, and each release removes one. The matching release
            // call must use the same cache.
            list->addRef();
            return list;
        }
    }
    // The list takes its size from its first image.
    auto list = make<ImageList>(style);
    cache.push_back(list);
    list->addRef();
    return list;
}

void Display::releaseCachedImageList(ImageListCache& cache, ImageList* list) {
    auto it = std::find_if(cache.begin(), cache.end(), [list](const Ref<ImageList>& l) { return l.get() == list; });
    // A list that this cache does not hold is ignored and keeps its references.
    if (it == cache.end()) return;
    if (list->removeRef() > 0) return;
    // The list is disposed and dropped from the cache only when its last reference goes.
    list->dispose();
    cache.erase(it);
}

Ref<ImageList> Display::getImageList(int style, int width, int height) {
    return getCachedImageList(imageList_, style, width, height);
}
Ref<ImageList> Display::getToolBarImageList(int style, int width, int height) {
    return getCachedImageList(toolImageList_, style, width, height);
}
Ref<ImageList> Display::getToolBarHotImageList(int style, int width, int height) {
    return getCachedImageList(toolHotImageList_, style, width, height);
}
Ref<ImageList> Display::getToolBarDisabledImageList(int style, int width, int height) {
    return getCachedImageList(toolDisabledImageList_, style, width, height);
}
void Display::releaseImageList(ImageList* list) { releaseCachedImageList(imageList_, list); }
void Display::releaseToolBarImageList(ImageList* list) { releaseCachedImageList(toolImageList_, list); }
void Display::releaseToolBarHotImageList(ImageList* list) { releaseCachedImageList(toolHotImageList_, list); }
void Display::releaseToolBarDisabledImageList(ImageList* list) { releaseCachedImageList(toolDisabledImageList_, list); }

// ---- Settings changes --------------------------------------------------------------------------

void Display::runSettings() {
    // The old font is taken before saveResources can replace the device's font.
    Ref<graphics::Font> oldFont = getSystemFont();
    saveResources();
    // Images are refreshed before the Settings event, so listeners already see the new icons,
    // cursors and arrows.
    updateImages();
    sendEvent(KIT::Settings, nullptr);
    // A Settings listener may dispose the display.
    if (isDisposed()) return;
    Ref<graphics::Font> newFont = getSystemFont();
    // Shells are given the font change only when the font actually differs.
    const bool sameFont = oldFont->opEquals(newFont.get());
    for (const Ref<Shell>& shell : getShells()) {
        if (shell->isDisposed()) continue;
        if (!sameFont) shell->updateFont(oldFont.get(), newFont.get());
        // updateFont can dispose the shell, so it is checked again before the layout.
        if (shell->isDisposed()) continue;
        shell->layoutAll(/*changed=*/true, /*all=*/true);
    }
}

void Display::saveResources() {
    if (systemFont) {
        LOGFONTW current{};
        // On the first call no font has been recorded, so the current one is always taken. If the
        // query fails, the existing font is kept.
        if (readMessageFont(&current) && (!hasLfSystemFont_ || !sameLogFont(lfSystemFont_, current))) {
            // The old font is kept in resources_ rather than disposed, so it is freed only by
            // releaseAppearance.
            resources_.push_back(systemFont);
            lfSystemFont_ = current;
            hasLfSystemFont_ = true;
            // Made again at once: text layouts and graphics contexts read the
            // device's font directly, and the Settings listeners and image
            // refreshes that follow may make both.
            systemFont = nullptr;
            getSystemFont();
            assert(systemFont);
        }
    }
    // Icons and cursors go to resources_ in the same way. Their fields are emptied so that the
    // getters load them again.
    for (Ref<Image>* icon : {&errorImage_, &infoImage_, &questionImage_, &warningIcon_}) {
        if (*icon) resources_.push_back(*icon);
        *icon = nullptr;
    }
    for (Ref<graphics::Cursor>& cursor : cursors_) {
        if (cursor) resources_.push_back(cursor);
        cursor = nullptr;
    }
}

void Display::updateImages() {
    for (Ref<Image>* arrow : {&upArrow_, &downArrow_}) {
        // Unlike icons and cursors, the arrows are disposed at once, because they are built here
        // from scheme colours.
        if (*arrow) (*arrow)->dispose();
        *arrow = nullptr;
    }
    // Held: a control's refresh may dispose another control.
    std::vector<Ref<Control>> controls;
    // The controls are copied first, so the loop does not walk controlTable_ while refreshes
    // change it.
    for (const Ref<Control>& control : controlTable_)
        if (control) controls.push_back(control);
    for (const Ref<Control>& control : controls)
        if (!control->isDisposed()) control->updateImages();
}

void Display::releaseAppearance() {
    // Anything already disposed is skipped, so each retired resource is disposed once.
    for (Ref<graphics::Resource>& resource : resources_)
        if (resource && !resource->isDisposed()) resource->dispose();
    resources_.clear();
    for (Ref<Image>* image : {&errorImage_, &infoImage_, &questionImage_, &warningIcon_, &upArrow_, &downArrow_}) {
        if (*image) (*image)->dispose();
        *image = nullptr;
    }
    for (Ref<graphics::Cursor>& cursor : cursors_)
        if (cursor) cursor->dispose();
    cursors_.clear();
    for (ImageListCache* cache : {&imageList_, &toolImageList_, &toolHotImageList_, &toolDisabledImageList_}) {
        // Lists are disposed whatever their reference counts are.
        for (const Ref<ImageList>& list : *cache) list->dispose();
        cache->clear();
    }
    // Themes are closed last, after every cached image, cursor and list is gone.
    closeThemes();
}

}  // namespace kit::widgets
