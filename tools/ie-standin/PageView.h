// The page drawn where a user can see it.
//
// Wine never paints a window of another process placed inside a program's
// window, so once the browser's window has been put into another program's
// pane, the page is drawn in a pop-up of our own instead: owned by that
// program's top-level window (so it stays above it and goes with it), never
// activated (the program keeps the focus and its keys), and kept over the
// part of the browser's window that can be seen, clipped to the pane. A timer
// follows the program's window as it moves, is minimised, hidden or closed,
// and keeps the pop-up's place in the window order directly above it. Like a
// child window, the page takes no input while the program's window is
// disabled, and a click on it activates the program's window.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Layout.h"
#include "Page.h"

namespace standin {

// Text measured and drawn with GDI fonts, made once per look and kept.
class GdiMetrics final : public Metrics {
public:
    GdiMetrics();
    ~GdiMetrics() override;
    GdiMetrics(const GdiMetrics&) = delete;
    GdiMetrics& operator=(const GdiMetrics&) = delete;

    int width(const Font& font, std::string_view text) override;
    int height(const Font& font) override;
    int ascent(const Font& font) override;
    HFONT handle(const Font& font);
    // The advance of each character of the text, as measured.
    std::vector<int> advances(const Font& font, const std::wstring& text);

private:
    struct Made {
        Font font;
        HFONT handle;
        TEXTMETRICW metrics;
    };
    Made& made(const Font& font);
    HDC dc_;
    std::vector<Made> fonts_;
};

class PageView {
public:
    // `anchor` is the browser's own window, the one the program places.
    explicit PageView(HWND anchor);
    ~PageView();
    PageView(const PageView&) = delete;
    PageView& operator=(const PageView&) = delete;

    // Shows the page (UTF-8); links resolve against `base`.
    void setPage(const std::string& html, const std::string& base);
    // Puts the pop-up where the anchor can be seen, or hides it; called by a
    // timer and whenever the anchor changes.
    void track();

    // For the pop-up's window procedure.
    LRESULT handle(HWND w, UINT msg, WPARAM wp, LPARAM lp);
    // Mouse input that reached the anchor, or a window in it (`from`): the
    // page takes it as though it had come to the pop-up, which does not
    // cover them at every moment (the program's window comes forward before
    // the pop-up follows it). Nothing takes it while the page is not shown.
    LRESULT input(HWND from, UINT msg, WPARAM wp, LPARAM lp);

private:
    void hide();
    void keepAboveOwner();
    bool ownerTakesInput() const;
    void destroyPopup();
    bool visibleRect(RECT& out, HWND& root) const;
    void relayout();
    void scrollTo(int y);
    void paint(HDC dc);
    void openLink(int index);

    HWND anchor_;
    HWND popup_ = nullptr;
    HWND owner_ = nullptr;
    RECT placed_{};
    GdiMetrics metrics_;
    Page page_;
    std::string base_;
    Layout layout_;
    bool stale_ = true;  // the page changed or the width did: lay out again
    int laidWidth_ = -1;
    int scroll_ = 0;
    bool pressed_ = false;  // the left button went down on the page while it took input
};

}  // namespace standin
