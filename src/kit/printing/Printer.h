// The device for printing: a printer device context made from a
// PrinterData (the user's default printer when none is named), lent to one
// graphics context at a time, with the document and page calls of GDI.
// Sizes are in printer pixels.
#pragma once

#include <string>

#include "kit/graphics/Device.h"
#include "kit/printing/PrinterData.h"

namespace kit::printing {

class Printer : public graphics::Device {
public:
    // A printer for `data` (null: the default printer); a data without
    // driver or name takes both from the default printer. Error 2 when there
    // is no default printer or the system gives no device context; error 5
    // for driver settings whose stated sizes do not fit their data.
    static Ref<Printer> create(const PrinterData* data = nullptr);
    // The default printer from the Windows profile, or null.
    static Ref<PrinterData> getDefaultPrinterData();

    // True when the document was started. A null or empty name starts an
    // untitled document.
    virtual bool startJob(const std::string* jobName);
    virtual void endJob();
    virtual void cancelJob();
    // False (and the document aborted) when the page cannot start.
    virtual bool startPage();
    virtual void endPage();
    // The sheet rectangle a printable-area rectangle occupies.
    virtual graphics::Rectangle computeTrim(int x, int y, int width, int height);
    virtual Ref<PrinterData> getPrinterData();

    graphics::Rectangle getBounds() override;
    graphics::Rectangle getClientArea() override;
    graphics::Point getDPI() override;
    // Error 2 without a device context; error 5 for a second context with
    // a state record while one is open.
    HDC internalNewGC(graphics::GCData* data) override;
    void internalDisposeGC(HDC hdc, graphics::GCData* data) override;

    HDC handle = nullptr;

protected:
    Printer() = default;
    void create(const graphics::DeviceData* data) override;
    void releaseDevice() override;
    void destroy() override;

private:
    // Error 45 once the device context is gone.
    void checkPrinter() const;

    Ref<PrinterData> data;
    bool gcOpen = false;
};

}  // namespace kit::printing
