// Live graphics objects for the disposed-and-null tests (support/DisposedCalls.h):
// values and resources an operation takes, made on the test's device, which
// each test program gives by defining api_calls::sampleDevice().
#pragma once

#include "kit/KIT.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/Cursor.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/GC.h"
#include "kit/graphics/Image.h"
#include "kit/graphics/LineAttributes.h"
#include "kit/graphics/PaletteData.h"
#include "kit/graphics/Path.h"
#include "kit/graphics/Pattern.h"
#include "kit/graphics/Point.h"
#include "kit/graphics/Rectangle.h"
#include "kit/graphics/Region.h"
#include "kit/graphics/TextLayout.h"
#include "kit/graphics/Transform.h"
#include "kit/internal/gdip/Gdip.h"
#include "kit/internal/gdip/GdipHandles.h"
#include "kit/kithelper/utils.h"
#include "support/DisposedCalls.h"

namespace api_calls {

// The device every live graphics object is made on.
kit::graphics::Device* sampleDevice();

// A pattern of one colour; patterns have no public factory of their own.
class OneColourPattern : public kit::graphics::Pattern {
public:
    explicit OneColourPattern(kit::graphics::Device* device) : Pattern(device) {
        handle = kit::internal::gdip::Gdip::CreateSolidFill(0xFF00FF00u);
    }
};

// An image to draw on, on whose context GDI+ was started (patterns need it).
inline kit::graphics::Image* sampleCanvas() {
    static Ref<kit::graphics::Image> image = [] {
        Ref<kit::graphics::Image> i = kit::graphics::Image::withSize(sampleDevice(), 16, 16);
        kit::graphics::GC::create(i.get())->setAdvanced(true);
        return i;
    }();
    return image.get();
}

inline Ref<kit::graphics::Pattern> newPattern() {
    sampleCanvas();
    return kit::make<OneColourPattern>(sampleDevice());
}

template <class T>
T* kept(Fixture& f, Ref<T> r) {
    return f.keep(std::move(r)).get();
}

template <>
struct Live<kit::graphics::Device> {
    static kit::graphics::Device* get(Fixture&) { return sampleDevice(); }
};
template <>
struct Live<kit::graphics::Point> {
    static kit::graphics::Point* get(Fixture& f) { return &f.keep(kit::graphics::Point(0, 0)); }
};
template <>
struct Live<kit::graphics::Rectangle> {
    static kit::graphics::Rectangle* get(Fixture& f) { return &f.keep(kit::graphics::Rectangle(0, 0, 0, 0)); }
};
template <>
struct Live<kit::graphics::LineAttributes> {
    static kit::graphics::LineAttributes* get(Fixture& f) {
        return kept(f,
                    kit::make<kit::graphics::LineAttributes>(1.0f, kit::KIT::CAP_FLAT, kit::KIT::JOIN_MITER,
                                                             kit::KIT::LINE_SOLID, std::vector<float>{}, 0.0f, 10.0f));
    }
};
template <>
struct Live<kit::graphics::Color> {
    static kit::graphics::Color* get(Fixture& f) {
        return kept(f, kit::graphics::Color::create(sampleDevice(), 1, 2, 3));
    }
};
template <>
struct Live<kit::graphics::Resource> {
    static kit::graphics::Resource* get(Fixture& f) { return Live<kit::graphics::Color>::get(f); }
};
template <>
struct Live<kit::graphics::Cursor> {
    static kit::graphics::Cursor* get(Fixture& f) { return kept(f, kit::graphics::Cursor::create(sampleDevice(), 0)); }
};
template <>
struct Live<kit::graphics::Font> {
    static kit::graphics::Font* get(Fixture& f) {
        return kept(f, kit::graphics::Font::create(sampleDevice(), "Tahoma", 10, kit::KIT::NORMAL));
    }
};
template <>
struct Live<kit::graphics::Image> {
    static kit::graphics::Image* get(Fixture& f) {
        return kept(f, kit::graphics::Image::withSize(sampleDevice(), 8, 8));
    }
};
// The context a call that takes one is given instead of a new one on an
// image (null: a new one), so such calls run on contexts in other states.
inline kit::graphics::GC*& contextArgument() {
    static kit::graphics::GC* gc = nullptr;
    return gc;
}

template <>
struct Live<kit::graphics::GC> {
    // On an image of its own: an image has one context at a time.
    static kit::graphics::GC* get(Fixture& f) {
        if (kit::graphics::GC* given = contextArgument()) return given;
        sampleCanvas();
        return kept(f, kit::graphics::GC::create(Live<kit::graphics::Image>::get(f)));
    }
};
template <>
struct Live<kit::graphics::Path> {
    static kit::graphics::Path* get(Fixture& f) { return kept(f, kit::graphics::Path::create(sampleDevice())); }
};
template <>
struct Live<kit::graphics::Pattern> {
    static kit::graphics::Pattern* get(Fixture& f) { return kept(f, newPattern()); }
};
// A palette of three masks, as a direct image's.
template <>
struct Live<kit::graphics::PaletteData> {
    static kit::graphics::PaletteData* get(Fixture& f) {
        return kept(f, kit::make<kit::graphics::PaletteData>(0xFF, 0xFF00, 0xFF0000));
    }
};
template <>
struct Live<kit::graphics::Region> {
    static kit::graphics::Region* get(Fixture& f) { return kept(f, kit::graphics::Region::create(sampleDevice())); }
};
template <>
struct Live<kit::graphics::Transform> {
    static kit::graphics::Transform* get(Fixture& f) {
        return kept(f, kit::graphics::Transform::create(sampleDevice()));
    }
};
template <>
struct Live<kit::graphics::TextLayout> {
    static kit::graphics::TextLayout* get(Fixture& f) {
        return kept(f, kit::graphics::TextLayout::create(sampleDevice()));
    }
};
template <>
struct Live<kit::kithelper::Printer> {
    static kit::kithelper::Printer* get(Fixture& f) { return &f.keep(kit::kithelper::StringPrinter{}); }
};

// GDI+ objects the drawing code's own operations take: made on the canvas's
// context (GDI+ started), kept by the fixture.
template <class T, void (*Delete)(T*)>
T* keptGdip(Fixture& f, T* object) {
    f.keep(std::shared_ptr<T>(object, [](T* p) {
        if (p) Delete(p);
    }));
    return object;
}
template <>
struct Live<kit::internal::gdip::GpGraphics> {
    static kit::internal::gdip::GpGraphics* get(Fixture& f) {
        sampleCanvas();
        using kit::internal::gdip::Gdip;
        return keptGdip<kit::internal::gdip::GpGraphics, &Gdip::DeleteGraphics>(
            f, Gdip::CreateFromHDC(Live<HDC__>::get(f)));
    }
};
template <>
struct Live<kit::internal::gdip::GpBrush> {
    static kit::internal::gdip::GpBrush* get(Fixture& f) {
        sampleCanvas();
        using kit::internal::gdip::Gdip;
        return keptGdip<kit::internal::gdip::GpBrush, &Gdip::DeleteBrush>(f, Gdip::CreateSolidFill(0xFF000000u));
    }
};
template <>
struct Live<kit::internal::gdip::GpPen> {
    static kit::internal::gdip::GpPen* get(Fixture& f) {
        using kit::internal::gdip::Gdip;
        return keptGdip<kit::internal::gdip::GpPen, &Gdip::DeletePen>(
            f, Gdip::CreatePen2(Live<kit::internal::gdip::GpBrush>::get(f), 1.0f));
    }
};
template <>
struct Live<kit::internal::gdip::GpFont> {
    static kit::internal::gdip::GpFont* get(Fixture& f) {
        sampleCanvas();
        using kit::internal::gdip::Gdip;
        auto font = f.keep(std::make_shared<kit::internal::gdip::UniqueGdipFont>(
            Gdip::createFontForDC(Live<HDC__>::get(f), static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)))));
        return font->get();
    }
};
template <>
struct Live<kit::internal::gdip::GpStringFormat> {
    static kit::internal::gdip::GpStringFormat* get(Fixture& f) {
        sampleCanvas();
        using kit::internal::gdip::Gdip;
        return keptGdip<kit::internal::gdip::GpStringFormat, &Gdip::DeleteStringFormat>(
            f, Gdip::CloneStringFormat(Gdip::StringFormatGetGenericTypographic()));
    }
};

// A sample of a resource class: made by `made`, disposed by dispose.
template <class T>
Sample resourceSample(Ref<T> (*made)()) {
    return {[made](Fixture&) -> Ref<Object> { return made(); },
            [](Object* o) { dynamic_cast<kit::graphics::Resource*>(o)->dispose(); }, kit::KIT::ERROR_GRAPHIC_DISPOSED};
}

}  // namespace api_calls
