// Every public operation of the display, called on a disposed display and
// with null for each object parameter (DisplayDisposedCalls.inc, generated
// from the headers; see support/DisposedCalls.h).
//
// Disposing a display takes the thread's display away from everything else
// the program made on it, so both runs happen in a child process of their
// own (tests/kit/kithelper/ChildProcess.h): it disposes a display, makes the
// thread a new one for the live arguments, and prints each call that did not
// answer as the display promises. A released display raises "Widget is
// disposed" from its check.
#include <gtest/gtest.h>

#include <cstdio>

#include "../kithelper/ChildProcess.h"
#include "kit/widgets/Synchronizer.h"
#include "support/DisposedWidgets.h"

namespace api_calls {
// Gives the call table a live Tray for each Tray parameter: the sample display's system tray,
// passed through kept with the fixture.
template <>
struct Live<kit::widgets::Tray> {
    static kit::widgets::Tray* get(Fixture& f) { return kept(f, sampleDisplay()->getSystemTray()); }
};
template <>
struct Live<kit::widgets::Synchronizer> {
    // Each Synchronizer parameter gets a new Synchronizer made on the sample display, passed
    // through kept with the fixture like the tray above.
    static kit::widgets::Synchronizer* get(Fixture& f) {
        return kept(f, kit::make<kit::widgets::Synchronizer>(sampleDisplay()));
    }
};
}  // namespace api_calls

#include "DisplayDisposedCalls.inc"

using namespace api_calls;
using kit::KIT;
using kit::widgets::Display;

// Device parameters get the same sample display as every other live argument, so no second device
// is made in the child process.
kit::graphics::Device* api_calls::sampleDevice() { return sampleDisplay(); }

namespace {

// The toolkit's own helpers, called by its widgets on the display's thread:
// they run no device check and answer from what the release left.
const char* const toolkitOnly[] = {
    "Display.isValidThread()",
    "Display.getWindowClass()",
    "Display.wakeThread()",
    "Display.postEvent(Ref<Event>)",
    "Display.runDeferredEvents()",
    "Display.addPopup(Menu*)",
    "Display.removePopup(Menu*)",
    "Display.runPopups()",
    "Display.addBar(Menu*)",
    "Display.removeBar(Menu*)",
    "Display.drawMenuBars()",
    "Display.filterEvent(Event*)",
    "Display.filters(EventType)",
    "Display.sendEvent(EventType, Ref<Event>)",
    "Display.runAsyncMessages(bool)",
    "Display.getMessageCount()",
    "Display.isXMouseActive()",
    "Display.forgetTray(Tray*)",
    "Display.recreateTrayItems()",
    "Display.getFocusControlInternal()",
    "Display.getLastEventTime()",
    "Display.clearModal(Shell*)",
    "Display.getModalShell()",
    "Display.controlTableSize()",
    "Display.timerSlots()",
    "Display.timerIds()",
    "Display.pendingPopups()",
    "Display.eventQueueSize()",
    "Display.holdings()",
    "Display.addMenuItem(MenuItem*)",
    "Display.getMenuItem(int)",
    "Display.removeMenuItem(MenuItem*)",
    "Display.menuItemSlots()",
    "Display.asciiKey(int)",
    "Display.shiftedKey(int)",
    "Display.controlKey(int)",
    "Display.numpadKey(int)",
    "Display.getLastButton()",
    "Display.getModalDialog()",
    "Display.getModalDialogParent()",
    "Display.closeThemes()",
    "Display.getImageList(int, int, int)",
    "Display.getToolBarImageList(int, int, int)",
    "Display.getToolBarHotImageList(int, int, int)",
    "Display.getToolBarDisabledImageList(int, int, int)",
    "Display.releaseImageList(ImageList*)",
    "Display.releaseToolBarImageList(ImageList*)",
    "Display.releaseToolBarHotImageList(ImageList*)",
    "Display.releaseToolBarDisabledImageList(ImageList*)",
    "Display.saveResources()",
    "Display.updateImages()",
    "Display.supersededResources()",
    "Display.addControl(HWND, Control*)",
    "Display.removeControl(HWND)",
    "Display.getControl(HWND)",
    "Display.findControl(HWND)",
    "Display.filterMessage(MSG*)",
    "Display.translateAccelerator(MSG*, Control*)",
    "Display.translateMnemonic(MSG*, Control*)",
    "Display.translateTraversal(MSG*, Control*)",
    "Display.getClickCount(EventType, int, HWND, LPARAM)",
    "Display.getEditTheme()",
    "Display.getButtonTheme()",
    "Display.getExplorerBarTheme()",
    "Display.getScrollBarTheme()",
    "Display.getTabTheme()",
};

// The entry points callable from any thread check disposal under the
// device lock, without the thread check.
const char* const anyThread[] = {
    "Display.getThread()",
    "Display.wake()",
    "Display.asyncExec(Ref<Runnable>)",
    "Display.syncExec(Ref<Runnable>)",
    "Display.getSyncThread()",
    "Display.postInputEvent(Event*)",
};

// Operations that answer otherwise on a disposed display, with the answer.
const Exceptions& answersDisposed() {
    // The table is built once, on the first call, by this lambda. It joins the named exceptions
    // with one entry for every name in toolkitOnly and anyThread.
    static const Exceptions e = [] {
        // One reason shared by trackObject and untrackObject, which may run after the device is
        // gone.
        const std::string tracking =
            "called by the resources' own creation and disposal, which may come after the device's: no device "
            "check";
        Exceptions x = {
            {"Device.dispose()", {Expect::works(), "disposal is idempotent"}},
            {"Device.isDisposed()", {Expect::works(), "answers the state it asks about"}},
            {"Device.trackObject(Resource*)", {Expect::works(), tracking}},
            {"Device.untrackObject(Resource*)", {Expect::works(), tracking}},
            {"Device.printErrors()", {Expect::works(), "the leak report is made while the device is disposed"}},
            {"Device.printErrors(Printer&)", {Expect::works(), "the leak report is made while the device is disposed"}},
            {"Device.computePixels(float)",
             {KIT::ERROR_DEVICE_DISPOSED, "reads the resolution through the device's own check"}},
            {"Device.checkGdip()", {Expect::works(), "starting GDI+ for the process needs no live device"}},
            {"Display.error(ErrorCode, source_location)", "raises the error it is given, by design"},
        };
        // Every toolkit helper is expected to work on the disposed display, since none of them
        // checks the device.
        for (const char* key : toolkitOnly)
            x.emplace(key, Excuse(Expect::works(), "the toolkit's own helper: no device check"));
        // The any-thread calls are expected to raise ERROR_DEVICE_DISPOSED. This is not the
        // ERROR_WIDGET_DISPOSED the display sample names, because they skip the thread check that
        // raises that one.
        for (const char* key : anyThread)
            x.emplace(key, Excuse(KIT::ERROR_DEVICE_DISPOSED, "callable from any thread: checks disposal only"));
        return x;
    }();
    return e;
}

// Operations whose object parameter may be null.
const Exceptions& takesNull() {
    // Reasons shared by several entries. As function statics they are built once, like the table.
    static const std::string screen = "null stands for the screen";
    static const std::string nothingHeld = "the toolkit's own helper: null is held nowhere, so nothing changes";
    static const std::string wakes = "a null runnable only wakes the display's thread";
    static const std::string noWindow = "the table of windows holds no control for no window: answers none";
    // Each key names the operation and then the parameter given null, as "name=null". The null run
    // looks up one call per parameter this way.
    static const Exceptions e = {
        {"Device.untrackObject(Resource*) object=null",
         {Expect::works(), "an object that is not tracked changes nothing"}},
        {"Display.setData(Ref<Object>) value=null", {Expect::works(), "null clears the data"}},
        {"Display.setKeyedData(string_view, Ref<Object>) value=null", {Expect::works(), "null removes the key"}},
        {"Display.disposeExec(Ref<Runnable>) runnable=null",
         {Expect::works(), "a null runnable is held and skipped when run"}},
        {"Display.findWidgetByControlItem(Widget*, intptr_t) widget=null",
         {Expect::works(), "no control: answers null"}},
        {"Display.postEvent(Ref<Event>) event=null",
         {Expect::works(), "the run of deferred events skips a null entry"}},
        {"Display.addPopup(Menu*) menu=null", {Expect::works(), nothingHeld}},
        {"Display.removePopup(Menu*) menu=null", {Expect::works(), nothingHeld}},
        {"Display.addBar(Menu*) menu=null",
         {Expect::works(), "the toolkit's own helper: a null bar is skipped when bars are drawn"}},
        {"Display.removeBar(Menu*) menu=null", {Expect::works(), nothingHeld}},
        {"Display.filterEvent(Event*) event=null", {Expect::works(), "without filters nothing is sent"}},
        {"Display.sendEvent(EventType, Ref<Event>) event=null",
         {Expect::works(), "a null event is replaced by a new one"}},
        {"Display.asyncExec(Ref<Runnable>) runnable=null", {Expect::works(), wakes}},
        {"Display.syncExec(Ref<Runnable>) runnable=null", {Expect::works(), wakes}},
        {"Display.forgetTray(Tray*) tray=null", {Expect::works(), nothingHeld}},
        {"Display.setModalShell(Shell*) shell=null",
         {Expect::works(), "the toolkit's own helper: the modality checks skip a null entry"}},
        {"Display.clearModal(Shell*) shell=null", {Expect::works(), nothingHeld}},
        {"Display.setModalDialog(Ref<Object>) dialog=null", {Expect::works(), "null clears the modal dialog"}},
        {"Display.mapPoint(Control*, Control*, const Point*) from=null", {Expect::works(), screen}},
        {"Display.mapPoint(Control*, Control*, const Point*) to=null", {Expect::works(), screen}},
        {"Display.mapXY(Control*, Control*, int, int) from=null", {Expect::works(), screen}},
        {"Display.mapXY(Control*, Control*, int, int) to=null", {Expect::works(), screen}},
        {"Display.mapRectangle(Control*, Control*, const Rectangle*) from=null", {Expect::works(), screen}},
        {"Display.mapRectangle(Control*, Control*, const Rectangle*) to=null", {Expect::works(), screen}},
        {"Display.mapBounds(Control*, Control*, int, int, int, int) from=null", {Expect::works(), screen}},
        {"Display.mapBounds(Control*, Control*, int, int, int, int) to=null", {Expect::works(), screen}},
        {"Display.releaseImageList(ImageList*) list=null", {Expect::works(), nothingHeld}},
        {"Display.releaseToolBarImageList(ImageList*) list=null", {Expect::works(), nothingHeld}},
        {"Display.releaseToolBarHotImageList(ImageList*) list=null", {Expect::works(), nothingHeld}},
        {"Display.releaseToolBarDisabledImageList(ImageList*) list=null", {Expect::works(), nothingHeld}},
        {"Display.newDisplay(const DeviceData*) data=null",
         {Expect::works(), "null makes a display with the default device data"}},
        {"Display.findDisplay(const Thread*) thread=null", {Expect::works(), "no thread has no display: answers null"}},
        {"Display.readRegistryNumber(HKEY, const wchar_t*, int) key=null",
         {Expect::works(), "the registry refuses the null key: the default is answered"}},
        {"Display.addControl(HWND, Control*) handle=null", {Expect::works(), "a window that is none is not recorded"}},
        {"Display.getMsgCallback(int, WPARAM, LPARAM) lParam=null",
         {Expect::works(), "a hook call without its message record passes on to the next hook"}},
        {"Display.getClickCount(EventType, int, HWND, LPARAM) lParam=null",
         {Expect::works(), "a click at the client origin: counted as any other"}},
        {"Display.addControl(HWND, Control*) control=null", {Expect::works(), noWindow}},
        {"Display.removeControl(HWND) handle=null", {Expect::works(), noWindow}},
        {"Display.getControl(HWND) handle=null", {Expect::works(), noWindow}},
        {"Display.findControl(HWND) handle=null", {Expect::works(), noWindow}},
        {"Display.findWidget(HWND) handle=null", {Expect::works(), noWindow}},
        {"Display.findWidgetByItem(HWND, intptr_t) handle=null", {Expect::works(), noWindow}},
        {"Display.getClickCount(EventType, int, HWND, LPARAM) hwnd=null",
         {Expect::works(), "a click on no window counts as a click elsewhere"}},
    };
    return e;
}

// The display sample: a display of its own, made before the live arguments'
// display, which is the thread's next one.
Samples displaySample(bool dispose) {
    // A single sample keyed by the class name. Its factory answers Display::getDefault(), the
    // thread's display at that moment, which is made before the live arguments' display. Its last
    // field is the error a call on the disposed sample is expected to raise.
    return {{"kit::widgets::Display",
             {[](Fixture&) -> Ref<Object> { return Display::getDefault(); },
              [dispose](Object* o) {
                  // Only the disposed run releases the sample. The null run keeps it alive, so the
                  // only fault a call can meet is its null argument.
                  if (dispose) dynamic_cast<Display*>(o)->dispose();
              },
              KIT::ERROR_WIDGET_DISPOSED}}};
}

// Runs one kind of call in this (child) process and prints every fault on a
// line of its own; the exit code is 0 when there was none.
int runCalls(Run kind) {
    // A fresh fixture for this run, holding whatever live arguments the calls keep.
    Fixture f;
    // The disposed run is judged against answersDisposed and the null run against takesNull. The
    // same call table serves both.
    const Report r = run(kind, f, calls, displaySample(kind == Run::Disposed),
                         kind == Run::Disposed ? answersDisposed() : takesNull());
    // Each fault goes on a line of its own on stdout. The parent prints that output when the exit
    // code is not 0.
    for (const std::string& fault : r.faults) std::printf("%s\n", fault.c_str());
    // The count of calls made, so the parent's output shows how much ran.
    std::printf("%d calls\n", r.calls);
    // Flushed before returning, so the lines reach the parent even if the process ends abruptly.
    std::fflush(stdout);
    // A run with no calls fails as well, so an empty table cannot pass unnoticed.
    return r.faults.empty() && r.calls > 0 ? 0 : 1;
}

// Runs in this process and disposes nothing: it only checks the table's shape. The empty string
// means tableProblems found no subject left uncovered and no exception naming a call that does not
// exist.
TEST(DisplayDisposed, TheTableCoversTheDisplayAndItsExceptionsNameItsCalls) {
    EXPECT_EQ(lines(tableProblems(subjects, calls, displaySample(true), {&answersDisposed(), &takesNull()})), "");
}

TEST(DisplayDisposed, EveryOperationOfADisposedDisplayAnswersAsItPromises) {
    // Starts this executable again in the "disposed" mode handled by main. Disposing the display
    // there leaves this process's display untouched.
    const ql_test::ChildResult r = ql_test::ChildProcess::run("disposed");
    // The child's stdout and stderr hold the fault lines and the call count, and are shown on
    // failure.
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}

TEST(DisplayDisposed, EveryNullObjectArgumentAnswersAsItsOperationPromises) {
    // The same, in the "null" mode, where the display stays alive and each object parameter in
    // turn is null.
    const ql_test::ChildResult r = ql_test::ChildProcess::run("null");
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}

}  // namespace

int main(int argc, char** argv) {
    // Maps the mode names passed to ChildProcess::run onto runCalls, one Run kind each.
    return ql_test::ChildProcess::main(
        argc, argv,
        {{"disposed", [] { return runCalls(Run::Disposed); }}, {"null", [] { return runCalls(Run::Null); }}});
}
