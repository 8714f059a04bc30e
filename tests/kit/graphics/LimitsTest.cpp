// Every number parameter of the graphics resources and values at its limits:
// each public operation with a number parameter (LimitCalls.inc, generated
// from the headers) on a live object with content, once per parameter with
// each extreme, then drawn. Each must end in an answer (support/LimitCalls.h).
#include <gtest/gtest.h>

#include "TestDevice.h"
#include "kit/graphics/GlyphMetrics.h"
#include "kit/internal/win32/OS.h"
#include "support/DisposedGraphics.h"
#include "support/LimitCalls.h"

#include "LimitCalls.inc"

using namespace kit::graphics;
using namespace api_calls;
using kit::KIT;
using testing_support::ScreenDevice;

Device* api_calls::sampleDevice() {
    static Ref<ScreenDevice> d = [] {
        kit::internal::win32::OS::initialize();
        return ScreenDevice::open();
    }();
    return d.get();
}

namespace {

const std::string kText = "alpha beta\ngamma delta\nepsilon";
// Latin, Hebrew, Arabic and CJK over two lines.
const std::string kMixed =
    "Hello \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7\n\xE4\xB8\xAD\xE6\x96\x87 123";

// What a call's object is drawn with or on afterwards.
Ref<GC> canvasGC(int style = 0) { return GC::create(Image::withSize(sampleDevice(), 64, 48).get(), style); }

// A second sample of a class tries only the class's own operations, those
// whose key starts with `prefix`.
LimitSample onlyItsOwn(const char* prefix, LimitSample s) {
    s.tries = [prefix](const LimitCall& c) { return c.key.rfind(prefix, 0) == 0; };
    return s;
}

template <class T>
LimitSample value(std::function<Ref<T>()> make, int count, std::function<void(T&)> use = nullptr) {
    LimitSample s;
    s.make = [make](Fixture&) -> Ref<Object> { return make(); };
    s.count = count;
    if (use) s.exercise = [use](Object* o) { use(dynamic_cast<T&>(*o)); };
    s.dispose = [](Object* o) {
        if (auto* r = dynamic_cast<Resource*>(o)) r->dispose();
    };
    s.alive = [](Object* o) {
        auto* r = dynamic_cast<Resource*>(o);
        return !r || !r->isDisposed();
    };
    return s;
}

const LimitSamples& limitSamples() {
    static const LimitSamples s = {
        {"kit::graphics::Device", value<Device>([] { return Ref<Device>(ScreenDevice::open()); }, 3)},
        {"kit::graphics::Font", value<Font>([] { return Font::create(sampleDevice(), "Tahoma", 10, KIT::NORMAL); }, 10,
                                            [](Font& f) {
                                                Ref<GC> gc = canvasGC();
                                                gc->setFont(&f);
                                                gc->drawText("abc", 1, 1);
                                            })},
        {"kit::graphics::GC", value<GC>(
                                  [] {
                                      Ref<GC> gc = canvasGC();
                                      gc->drawText(kText, 2, 2);
                                      return gc;
                                  },
                                  3, [](GC& gc) { gc.drawText("abc", 1, 1); })},
        // A context laid out right to left moves even-width strokes and
        // fills by a pixel in GDI and turns the world around in the
        // advanced mode: its own operations are tried in both.
        {"kit::graphics::GC mirrored", onlyItsOwn("GC.", value<GC>(
                                                             [] {
                                                                 Ref<GC> gc = canvasGC(KIT::RIGHT_TO_LEFT);
                                                                 gc->setLineWidth(2);
                                                                 gc->drawText(kText, 2, 2);
                                                                 return gc;
                                                             },
                                                             3, [](GC& gc) { gc.drawText("abc", 1, 1); }))},
        {"kit::graphics::GC mirrored, advanced", onlyItsOwn("GC.", value<GC>(
                                                                       [] {
                                                                           Ref<GC> gc = canvasGC(KIT::RIGHT_TO_LEFT);
                                                                           gc->setAdvanced(true);
                                                                           gc->setLineWidth(2);
                                                                           gc->drawText(kText, 2, 2);
                                                                           return gc;
                                                                       },
                                                                       3, [](GC& gc) { gc.drawText("abc", 1, 1); }))},
        {"kit::graphics::Image", value<Image>([] { return Image::withSize(sampleDevice(), 16, 16); }, 16,
                                              [](Image& i) { canvasGC()->drawImage(&i, 0, 0); })},
        {"kit::graphics::Path", value<Path>(
                                    [] {
                                        Ref<Path> p = Path::create(sampleDevice());
                                        p->moveTo(1, 1);
                                        p->lineTo(10, 10);
                                        p->addRectangle(2, 2, 8, 8);
                                        return p;
                                    },
                                    3, [](Path& p) { canvasGC()->drawPath(&p); })},
        {"kit::graphics::Region", value<Region>(
                                      [] {
                                          Ref<Region> r = Region::create(sampleDevice());
                                          r->add(1, 1, 10, 10);
                                          return r;
                                      },
                                      1)},
        {"kit::graphics::TextLayout",
         value<TextLayout>(
             [] {
                 Ref<TextLayout> l = TextLayout::create(sampleDevice());
                 l->setText(kText);
                 return l;
             },
             static_cast<int>(kText.size()), [](TextLayout& l) { l.draw(canvasGC().get(), 0, 0); })},
        // Right to left, four scripts (two of them shaped with a fallback
        // font), a style of fixed glyph metrics and one raised, drawn on a
        // context laid out right to left in the advanced mode.
        {"kit::graphics::TextLayout right to left, styled",
         onlyItsOwn("TextLayout.", value<TextLayout>(
                                       [] {
                                           Ref<TextLayout> l = TextLayout::create(sampleDevice());
                                           l->setOrientation(KIT::RIGHT_TO_LEFT);
                                           l->setText(kMixed);
                                           Ref<TextStyle> fixed = kit::make<TextStyle>();
                                           fixed->metrics = kit::make<GlyphMetrics>(12, 3, 7);
                                           fixed->underline = true;
                                           l->setStyle(fixed.get(), 2, 8);
                                           Ref<TextStyle> raised = kit::make<TextStyle>();
                                           raised->rise = 4;
                                           raised->borderStyle = KIT::BORDER_DOT;
                                           l->setStyle(raised.get(), 12, 20);
                                           return l;
                                       },
                                       static_cast<int>(kMixed.size()),
                                       [](TextLayout& l) {
                                           Ref<GC> gc = canvasGC(KIT::RIGHT_TO_LEFT);
                                           gc->setAdvanced(true);
                                           l.draw(gc.get(), 0, 0);
                                       }))},
        {"kit::graphics::Transform", value<Transform>([] { return Transform::create(sampleDevice()); }, 6)},
        {"kit::graphics::FontData", value<FontData>([] { return kit::make<FontData>("Tahoma", 10, KIT::NORMAL); }, 10,
                                                    [](FontData& d) {
                                                        Ref<Font> f = Font::create(sampleDevice(), d);
                                                        Ref<GC> gc = canvasGC();
                                                        gc->setFont(f.get());
                                                        gc->drawText("abc", 1, 1);
                                                        f->dispose();
                                                    })},
        {"kit::graphics::ImageData",
         value<ImageData>([] { return kit::make<ImageData>(8, 8, 24, kit::make<PaletteData>(0xFF, 0xFF00, 0xFF0000)); },
                          8,
                          [](ImageData& d) { Image::fromImageData(sampleDevice(), Ref<ImageData>(&d))->dispose(); })},
        {"kit::graphics::PaletteData",
         value<PaletteData>(
             [] {
                 return kit::make<PaletteData>(std::vector<RGB>{RGB(0, 0, 0), RGB(1, 2, 3), RGB(9, 9, 9)});
             },
             3)},
        {"kit::graphics::Rectangle",
         value<kit::graphics::Rectangle>([] { return kit::make<kit::graphics::Rectangle>(1, 2, 3, 4); }, 3)},
    };
    return s;
}

// PENDING: faults this table finds in files changed on other branches at
// the same time ("fixed on another branch": the entry goes once that branch
// has landed, and the test says so), and open ones with their reason.
const std::vector<supervised::Pending>& pendingLimits() {
    static const std::vector<supervised::Pending> p = {};
    return p;
}

}  // namespace

QL_LIMIT_TESTS(GraphicsLimits, "graphics")

int main(int argc, char** argv) { return supervised::main(argc, argv); }
