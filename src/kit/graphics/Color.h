// A device colour over a packed COLORREF (0x00BBGGRR).
//
// On a device with a logical palette (an 8-bit display) a colour claims a
// palette entry while it lives: the entry that already holds its value, else
// the first free one, else, with the palette full, the nearest entry, whose
// colour it then takes. Entries are counted per colour, so two colours of the
// same value share one entry and it is free again once both are disposed.
//
// Colours made over an existing value (createFromHandle, as the display makes
// its system colours) claim no entry and are not tracked.
#pragma once

#include <string>

#include "kit/graphics/RGB.h"
#include "kit/graphics/Resource.h"

namespace kit::graphics {

class Color : public Resource {
public:
    // A colour of `device` (null: the current device; error 4 without one).
    static Ref<Color> create(Device* device, const RGB& rgb);
    // Error 4 for a null `rgb`.
    static Ref<Color> create(Device* device, const RGB* rgb);
    // Error 5 when a component lies outside 0..255.
    static Ref<Color> create(Device* device, int red, int green, int blue);
    // A colour of `device` over `handle`, unchanged: no range check, no
    // palette entry, no tracking.
    static Ref<Color> createFromHandle(Device* device, int handle);

    int getRed() const;
    int getGreen() const;
    int getBlue() const;
    RGB getRGB() const;

    // Same device and same colour value. Deliberately separate from
    // opEquals/toHash, which stay identity-based; neither checks disposal.
    bool equals(const Object* other) const;
    int hashCode() const { return handle; }

    bool isDisposed() const override { return handle == -1; }
    std::string toString() const override;

    int handle = -1;  // -1 once disposed

protected:
    explicit Color(Device* device) : Resource(device) {}
    // Packs the value and, on a palette device, claims its entry.
    void initRGB(int red, int green, int blue);
    // Gives the palette entry back (never below a count of 0).
    void destroy() override;

private:
    // Whether this colour holds a palette entry; colours over a value do
    // not, and giving one back would free an entry another colour uses.
    bool claimed_ = false;
};

}  // namespace kit::graphics
