// Every public operation of a printer, called on a disposed printer ("Device
// is disposed") and with null for each object parameter. The operations come
// from the headers (DisposedCalls.inc, see support/DisposedCalls.h).
#include <gtest/gtest.h>

#include "../graphics/TestDevice.h"
#include "kit/internal/win32/OS.h"
#include "kit/printing/Printer.h"
#include "support/DisposedGraphics.h"

#include "DisposedCalls.inc"

using namespace api_calls;
using kit::KIT;
using kit::printing::Printer;

kit::graphics::Device* api_calls::sampleDevice() {
    static Ref<testing_support::ScreenDevice> d = [] {
        kit::internal::win32::OS::initialize();
        return testing_support::ScreenDevice::open();
    }();
    return d.get();
}

namespace {

const Samples& samples() {
    static const Samples s = {
        {"kit::printing::Printer",
         {[](Fixture&) -> Ref<Object> { return Printer::create(); },
          [](Object* o) { dynamic_cast<Printer*>(o)->dispose(); }, KIT::ERROR_DEVICE_DISPOSED}},
    };
    return s;
}

// Operations that answer on a disposed printer by design (see the graphics
// table's: the same operations of Device).
const Exceptions& answersDisposed() {
    static const Exceptions e = {
        {"Device.dispose()", "disposal is idempotent"},
        {"Device.isDisposed()", "answers the state it asks about"},
        {"Device.trackObject(Resource*)", "called by the resources' own creation and disposal: no device check"},
        {"Device.untrackObject(Resource*)", "called by the resources' own creation and disposal: no device check"},
        {"Device.printErrors()", "the leak report is made while the device is disposed"},
        {"Device.printErrors(Printer&)", "the leak report is made while the device is disposed"},
        {"Device.computePixels(float)", "a conversion of the device's resolution: no device check"},
        {"Device.checkGdip()", "starting GDI+ for the process needs no live device: no device check"},
    };
    return e;
}

// Operations whose object parameter may be null.
const Exceptions& takesNull() {
    static const Exceptions e = {
        {"Device.untrackObject(Resource*) object=null", "an object that is not tracked changes nothing"},
        {"Printer.startJob(const string*) jobName=null", "a null name starts an untitled document"},
        {"Printer.create(const PrinterData*) data=null", {Expect::works(), "null asks for the default printer"}},
    };
    return e;
}

QL_DISPOSED_AND_NULL_TESTS(PrinterDisposed, answersDisposed(), takesNull())

}  // namespace
