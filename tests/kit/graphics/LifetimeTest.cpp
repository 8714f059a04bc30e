// Every graphics resource made, used and ended, many times, in each way it
// can end: its own dispose, and its display released first (a display made
// for the run on a thread of its own). Afterwards the process holds what it
// held before: the system's drawing objects, icons and cursors it made, and
// the display's tables (support/Lifetimes.h). A resource dropped without its
// dispose keeps its system handle: the toolkit releases handles in dispose
// alone, as its resources are documented; that way is named, not compared.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kit/graphics/Color.h"
#include "kit/graphics/Cursor.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/GC.h"
#include "kit/graphics/Image.h"
#include "kit/graphics/Path.h"
#include "kit/graphics/Region.h"
#include "kit/graphics/TextLayout.h"
#include "kit/graphics/TextStyle.h"
#include "kit/graphics/Transform.h"
#include "support/LifetimeWays.h"

#include "LifetimeClasses.inc"

namespace {

using namespace kit::graphics;
using namespace qltest::lifetimes::widget_ways;
using kit::kithelper::make;
using qltest::lifetimes::Row;
using qltest::lifetimes::Way;

// Makes a resource on `d`, uses it so that it makes what it makes lazily,
// and answers it with whatever it needed that the caller must end with it.
struct MadeResource {
    Ref<Resource> resource;
    std::vector<Ref<Resource>> with;
};
using ResourceMaker = std::function<MadeResource(Display*)>;

void endAll(const MadeResource& m) {
    m.resource->dispose();
    for (const auto& r : m.with) r->dispose();
}

MadeResource gcOnImage(Display* d) {
    Ref<Image> image = Image::withSize(d, 40, 20);
    Ref<GC> gc = GC::create(image.get());
    Ref<Font> font = Font::create(d, "Arial", 9, KIT::BOLD);
    Ref<Color> red = Color::create(d, 200, 0, 0);
    gc->setFont(font.get());
    gc->setForeground(red.get());
    gc->drawText("\xc3\xa9t\xc3\xa9 \xf0\x9f\x98\x80", 1, 1);
    gc->fillGradientRectangle(0, 0, 40, 20, true);
    gc->setAdvanced(true);
    gc->setAntialias(KIT::ON);
    gc->setLineWidth(3);
    gc->drawLine(0, 0, 39, 19);
    return {gc, {image, font, red}};
}

MadeResource layout(Display* d) {
    Ref<TextLayout> l = TextLayout::create(d);
    Ref<Font> font = Font::create(d, "Arial", 11, KIT::ITALIC);
    l->setText("a line of text \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d and more \xf0\x9f\x98\x80");
    l->setStyle(make<TextStyle>(font, nullptr, nullptr).get(), 2, 6);
    l->setWidth(60);
    (void)l->getBounds();
    return {l, {font}};
}

MadeResource path(Display* d) {
    Ref<Path> p = Path::create(d);
    Ref<Font> font = Font::create(d, "Arial", 10, KIT::NORMAL);
    p->moveTo(0, 0);
    p->lineTo(10, 10);
    p->addRectangle(1, 1, 5, 5);
    p->addString("Ab", 0, 0, font.get());
    return {p, {font}};
}

MadeResource region(Display* d) {
    Ref<Region> r = Region::create(d);
    r->add(0, 0, 10, 10);
    r->add(5, 5, 10, 10);
    return {r, {}};
}

MadeResource transform(Display* d) {
    Ref<Transform> t = Transform::create(d);
    t->rotate(30);
    t->translate(2, 3);
    return {t, {}};
}

std::vector<Way> ways(const ResourceMaker& make) {
    return {
        {"disposed", [make] { endAll(make(display())); }},
        {"disposed on its own display, which is released after",
         [make] {
             onOwnDisplay([&](Display* d) {
                 for (int i = 0; i < kPerContainer; ++i) endAll(make(d));
             });
         },
         kDisplayRuns, kDisplayWhy, false},
    };
}

const std::vector<Row>& rows() {
    static const std::vector<Row> r = {
        {"kit::graphics::Color", ways([](Display* d) {
             return MadeResource{Color::create(d, 1, 2, 3), {}};
         })},
        {"kit::graphics::Cursor", ways([](Display* d) {
             return MadeResource{Cursor::create(d, 21), {}};
         })},
        {"kit::graphics::Font", ways([](Display* d) {
             return MadeResource{Font::create(d, "Segoe UI \xe2\x80\x94 missing", 12, KIT::BOLD | KIT::ITALIC), {}};
         })},
        {"kit::graphics::GC", ways(gcOnImage)},
        {"kit::graphics::Image", ways([](Display* d) {
             Ref<Image> image = Image::withSize(d, 16, 16);
             (void)image->getImageData();
             return MadeResource{image, {}};
         })},
        {"kit::graphics::Path", ways(path)},
        {"kit::graphics::Region", ways(region)},
        {"kit::graphics::TextLayout", ways(layout)},
        {"kit::graphics::Transform", ways(transform)},
    };
    return r;
}

TEST(GraphicsLifetimes, EveryClassHasARow) {
    EXPECT_EQ(qltest::lifetimes::joined(qltest::lifetimes::coverageProblems(lifetime_classes::graphics, rows())), "");
}

TEST(GraphicsLifetimes, EndingLeavesNothingBehind) { EXPECT_EQ(qltest::lifetimes::widgetLeaks(rows()), ""); }

}  // namespace
