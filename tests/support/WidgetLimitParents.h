// The parents the widgets' static factories in the integer table take, made
// fresh for each call, and the display its static operations are asked on.
// Included before the table (LimitCalls.inc).
#pragma once

#include "kit/widgets/CoolBar.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Scrollable.h"
#include "kit/widgets/Tray.h"
#include "support/DisposedWidgets.h"

namespace api_calls {
template <>
struct Live<kit::widgets::CoolBar> {
    static kit::widgets::CoolBar* get(Fixture& f) { return kept(f, widgets_made::coolBar()); }
};
template <>
struct Live<kit::widgets::Scrollable> {
    static kit::widgets::Scrollable* get(Fixture& f) { return kept(f, widgets_made::composite()); }
};
template <>
struct Live<kit::widgets::Tray> {
    static kit::widgets::Tray* get(Fixture& f) { return kept(f, widgets_made::tray()); }
};
template <>
struct Live<kit::widgets::Display> {
    static kit::widgets::Display* get(Fixture&) { return sampleDisplay(); }
};
}  // namespace api_calls
