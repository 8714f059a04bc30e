#include "kit/custom/BusyIndicator.h"

#include "kit/KIT.h"
#include "kit/graphics/Cursor.h"
#include "kit/kithelper/values.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Shell.h"

namespace kit::custom {
namespace {

constexpr std::string_view busyKey = "KIT BusyIndicator";
constexpr int waitCursor = 1;

// The next call's mark; the user-interface thread alone reaches it.
int nextBusyId = 1;

bool marked(widgets::Shell* shell, int id) {
    auto* mark = dynamic_cast<kithelper::Integer*>(shell->getKeyedData(busyKey).get());
    return mark && mark->intValue() == id;
}

// Puts back the cursors of the shells that call `id` marked.
void unmark(widgets::Display* display, int id) {
    for (const Ref<widgets::Shell>& shell : display->getShells()) {
        if (!marked(shell.get(), id)) continue;
        shell->setCursor(nullptr);
        shell->setKeyedData(busyKey, nullptr);
    }
}

}  // namespace

void BusyIndicator::showWhile(widgets::Display* display, kithelper::Runnable* runnable) {
    if (!runnable) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    Ref<widgets::Display> held(display);
    if (!held) held = widgets::Display::getCurrent();
    if (!held) {
        runnable->run();
        return;
    }
    int id = nextBusyId++;
    auto mark = make<kithelper::Integer>(id);
    Ref<graphics::Cursor> cursor = held->getSystemCursor(waitCursor);
    try {
        for (const Ref<widgets::Shell>& shell : held->getShells()) {
            if (dynamic_cast<kithelper::Integer*>(shell->getKeyedData(busyKey).get())) continue;
            shell->setCursor(cursor.get());
            shell->setKeyedData(busyKey, mark);
        }
        runnable->run();
    } catch (...) {
        try {
            unmark(held.get(), id);
        } catch (...) {
            // The work's own failure is the one the caller must see.
        }
        throw;
    }
    unmark(held.get(), id);
}

}  // namespace kit::custom
