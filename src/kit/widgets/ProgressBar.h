// The progress of a task in the system's "msctls_progress32" control: a
// horizontal or vertical bar with a range, a position and a state. With
// INDETERMINATE it animates instead: natively as a marquee when at least
// 100 pixels wide, otherwise by stepping from a 100 ms timer.
#pragma once

#include "kit/widgets/Control.h"

namespace kit::widgets {

class ProgressBar : public Control {
public:
    static Ref<ProgressBar> create(Composite* parent, int style);
    static int checkStyle(int style);

    virtual int getMaximum();
    virtual int getMinimum();
    virtual int getSelection();
    // Ignored unless the range stays non-empty and non-negative.
    virtual void setMaximum(int value);
    virtual void setMinimum(int value);
    virtual void setSelection(int value);
    // KIT::PROGRESS_NORMAL, PROGRESS_ERROR or PROGRESS_PAUSED; others are ignored.
    virtual int getState();
    virtual void setState(int state);

    graphics::Point computeSize(int wHint, int hHint, bool changed) override;
    int defaultForeground() override;
    void applyForegroundPixel(graphics::OptionalPixel pixel) override;
    void applyBackgroundPixel(graphics::OptionalPixel pixel) override;

    std::wstring windowClass() override { return PROGRESS_CLASSW; }
    WNDPROC windowClassProc() override;
    LRESULT callWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

    Result onGetDlgCode(WPARAM wParam, LPARAM lParam) override;
    Result onSize(WPARAM wParam, LPARAM lParam) override;
    Result onTimer(WPARAM wParam, LPARAM lParam) override;

protected:
    ProgressBar(Composite* parent, int style);

    void createHandle() override;
    int widgetStyle() override;
    void releaseWidget() override;

    virtual void startMarquee();
    virtual void stopMarquee();

private:
    bool nativeMarquee() const;
};

}  // namespace kit::widgets
