// The sample states of drawing contexts (see support/SampleStates.h): a
// context is made on a target (an image, a window outside its paint, the
// window's own context inside a paint, a printer's page), and in a state: its
// mode (plain, advanced, XOR, laid out right to left) or its own values at
// their extremes (line width and dash, clipping, transform, alpha, font).
// Every call of the graphics integer table that takes a context runs on each
// mode of each target: the context's own operations on it, and the
// operations of other classes that draw on or measure with a context given
// it (support/DisposedGraphics.h: contextArgument). Then, in every state,
// the ordinary operations: a line, a rectangle, a text, a copied area, a
// gradient, and a read-back of every getter, which must give back what the
// state set (a value beyond what the context keeps stops at its end).
//
// A target's context lives across the steps of its state (made again after
// a fault); a paint's context is new in every paint, so the state is set in
// each paint before the step's call.
#pragma once

#include <windows.h>

#include <climits>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kit/graphics/FontMetrics.h"
#include "kit/graphics/LineAttributes.h"
#include "support/DisposedGraphics.h"
#include "support/SampleStates.h"

namespace sample_states {

using kit::graphics::GC;

// What contexts are made on. `surface` makes it with the state's style (the
// window's own style for a paint target); `context` makes a context on it
// (null: the target's contexts are those its paints hand out, see
// GCSample::with).
struct GCTarget {
    std::string name;
    std::function<Ref<Object>(int style)> surface;
    std::function<Ref<GC>(Object* surface, int style)> context = nullptr;
    // Ends what `surface` made (a window's shell); the context is disposed
    // before.
    std::function<void(Object* surface)> release = [](Object*) {};
    // Makes the window of a paint target paint now, with `paint` listening.
    std::function<void(Object* surface)> paint = nullptr;
};

// The state of a context: its style, what is set on it once made, whether
// the table's calls run on it (not on a state of values at their extremes,
// which a call would set again), and what its getters must read back
// (empty: right).
struct GCState {
    std::string name;
    int style = 0;
    std::function<void(GC*)> prepare = nullptr;
    bool extremes = false;
    std::function<std::string(GC*)> readBack = nullptr;
};

// One target in one state.
struct GCCase {
    std::string name;
    const GCTarget* target;
    const GCState* state;
};
// How the objects of other classes that the calls taking a context are made
// on are made, by class name ("kit::graphics::Path").
using Others = std::map<std::string, std::function<Ref<Object>()>>;

// The sample the steps of a run share: one case's surface and context.
struct GCSample {
    const GCCase* of = nullptr;
    Ref<Object> surface;
    Ref<GC> gc;
    std::unique_ptr<api_calls::Fixture> fixture;
    std::map<std::string, Ref<Object>> others;
    // In a paint: the step's body, and whether the paint came.
    std::function<void(GC*)> inPaint;
    bool painted = false;

    void drop() {
        api_calls::contextArgument() = nullptr;
        if (gc) api_calls::limitVerdict([&] { gc->dispose(); });
        gc = nullptr;
        for (auto& [name, o] : others)
            api_calls::limitVerdict([&] {
                if (auto* r = dynamic_cast<kit::graphics::Resource*>(o.get())) r->dispose();
            });
        others.clear();
        if (surface) api_calls::limitVerdict([&] { of->target->release(surface.get()); });
        surface = nullptr;
        fixture.reset();
        of = nullptr;
    }
    // Made for `c` unless it is made already and its context lives; what
    // went wrong making it, in words.
    std::string get(const GCCase* c) {
        if (of == c && surface && (!gc || !gc->isDisposed())) return {};
        drop();
        of = c;
        fixture = std::make_unique<api_calls::Fixture>();
        std::string what = api_calls::limitVerdict([&] {
            surface = c->target->surface(c->state->style);
            if (c->target->context) {
                gc = c->target->context(surface.get(), c->state->style);
                if (c->state->prepare) c->state->prepare(gc.get());
            }
        });
        if (!what.empty()) return "making the sample: " + what;
        if (!surface || (c->target->context && !gc)) return "the sample could not be made";
        return {};
    }
    // Runs `body` on the context in its state: the kept one, or the one of
    // a paint (the state set first). What went wrong, in words.
    std::string with(const std::function<std::string(GC*)>& body) {
        std::string what;
        const auto run = [&](GC* context) {
            api_calls::contextArgument() = context;
            const std::string raised = api_calls::limitVerdict([&] { what = body(context); });
            api_calls::contextArgument() = nullptr;
            if (!raised.empty()) what = raised;
        };
        if (gc) {
            run(gc.get());
            return what;
        }
        painted = false;
        inPaint = [&](GC* context) {
            painted = true;
            const std::string raised = api_calls::limitVerdict([&] {
                if (of->state->prepare) of->state->prepare(context);
            });
            if (!raised.empty()) {
                what = "setting the state in the paint: " + raised;
                return;
            }
            run(context);
        };
        of->target->paint(surface.get());
        inPaint = nullptr;
        if (!painted && what.empty()) what = "the window did not paint";
        return what;
    }
};
inline GCSample& gcSample() {
    static GCSample s;
    return s;
}

// The ordinary operations of a context, each answering what went wrong.
struct GCOrdinary {
    std::string name;
    std::function<std::string(GC*)> run;
};

inline std::string readsBack(const char* getter, long long read, long long expected) {
    if (read == expected) return {};
    return std::string(getter) + " read " + std::to_string(read) + ", not " + std::to_string(expected);
}

// Every getter, with what holds in any state: an alpha within 0..255, a
// clipping of no negative size, extents of no negative size.
inline std::string everyGetter(GC* gc) {
    (void)gc->getAdvanced();
    const int alpha = gc->getAlpha();
    if (alpha < 0 || alpha > 255) return "getAlpha read " + std::to_string(alpha);
    (void)gc->getAntialias();
    (void)gc->getBackground();
    (void)gc->getBackgroundPattern();
    const kit::graphics::Rectangle clip = gc->getClipping();
    if (clip.width < 0 || clip.height < 0)
        return "getClipping read a size of " + std::to_string(clip.width) + " x " + std::to_string(clip.height);
    Ref<kit::graphics::Region> region = kit::graphics::Region::create(gc->getDevice().get());
    gc->getClippingRegion(region.get());
    region->dispose();
    (void)gc->getFillRule();
    (void)gc->getFont();
    (void)gc->getFontMetrics()->getHeight();
    (void)gc->getForeground();
    (void)gc->getForegroundPattern();
    (void)gc->getInterpolation();
    (void)gc->getLineCap();
    (void)gc->getLineDash();
    (void)gc->getLineJoin();
    (void)gc->getLineStyle();
    (void)gc->getLineWidth();
    (void)gc->getLineAttributes();
    (void)gc->getTextAntialias();
    Ref<kit::graphics::Transform> t = kit::graphics::Transform::create(gc->getDevice().get());
    gc->getTransform(t.get());
    t->dispose();
    (void)gc->getXORMode();
    (void)gc->isClipped();
    (void)gc->getAdvanceWidth(U'W');
    (void)gc->getCharWidth(U'\u05D0');
    for (const kit::graphics::Point& p :
         {gc->textExtent("ab\tc\nd&e"), gc->stringExtent("abc"), gc->textExtentWithFlags("ab\tc", kit::KIT::DRAW_TAB)})
        if (p.x < 0 || p.y < 0) return "an extent of " + std::to_string(p.x) + " x " + std::to_string(p.y);
    return {};
}

inline const std::vector<GCOrdinary>& gcOrdinary() {
    static const std::vector<GCOrdinary> ops = {
        {"a line",
         [](GC* gc) {
             gc->drawLine(0, 0, 40, 30);
             gc->drawPolyline({1, 1, 20, 5, 3, 30});
             return std::string();
         }},
        {"a rectangle",
         [](GC* gc) {
             gc->drawRectangle(2, 2, 30, 20);
             gc->fillRectangle(4, 4, 10, 10);
             gc->drawRoundRectangle(2, 2, 30, 20, 6, 6);
             return std::string();
         }},
        {"a text",
         [](GC* gc) {
             gc->drawText("ab\tc\nd&e", 1, 1);
             gc->drawString("abc", 1, 12);
             gc->drawTextWithFlags("ab\tc&d", 1, 20, kit::KIT::DRAW_TAB | kit::KIT::DRAW_MNEMONIC);
             return std::string();
         }},
        {"an area copied",
         [](GC* gc) {
             gc->copyArea(0, 0, 20, 20, 5, 5);
             Ref<kit::graphics::Image> into = kit::graphics::Image::withSize(api_calls::sampleDevice(), 16, 16);
             gc->copyAreaToImage(into.get(), 0, 0);
             into->dispose();
             return std::string();
         }},
        {"a gradient",
         [](GC* gc) {
             gc->fillGradientRectangle(0, 0, 40, 30, true);
             gc->fillGradientRectangle(0, 0, -40, 30, false);
             return std::string();
         }},
        {"every getter read back",
         [](GC* gc) {
             const std::string what = everyGetter(gc);
             return what;
         }},
    };
    return ops;
}

// The class a call is made on.
inline std::string classOf(const api_calls::LimitCall& call) {
    return "kit::graphics::" + call.key.substr(0, call.key.find('.'));
}
// A context's own operation (not one that makes a context).
inline bool ownContextCall(const api_calls::LimitCall& call) {
    return !call.field && !call.isStatic && call.key.rfind("GC.", 0) == 0;
}
// A call the states run: a context's own, or one that takes a context.
inline bool contextCall(const api_calls::LimitCall& call) {
    if (call.field) return false;
    return ownContextCall(call) || call.key.substr(0, call.key.find(')')).find("GC*") != std::string::npos;
}

// The calls that take a context but have no object of their class to be
// made on.
inline std::vector<std::string> gcCallProblems(const std::vector<api_calls::LimitCall>& calls, const Others& others) {
    std::vector<std::string> problems;
    for (const api_calls::LimitCall& call : calls)
        if (contextCall(call) && !ownContextCall(call) && !call.isStatic && !others.count(classOf(call)))
            problems.push_back("no object of " + classOf(call) + " for " + call.key);
    return problems;
}

// The steps of run `part` of `parts` over `cases`: for each case whose
// state takes them, every call of `calls` that takes a context at the
// values of stateExtremes (the context's own on it; another class's on an
// object of `others` given the context), each checked after its last value
// with a text drawn; then the ordinary operations, the state's read-back
// with the last. `leftOut` as stateSteps's.
inline supervised::Steps gcStateSteps(const std::deque<GCCase>& cases, const std::vector<api_calls::LimitCall>& calls,
                                      const Others& others, int part, int parts,
                                      const std::vector<supervised::Pending>& leftOut = {}) {
    supervised::Steps steps;
    const auto run = [&](const std::string& name) {
        for (const supervised::Pending& p : leftOut)
            if (name.compare(0, p.match.size(), p.match) == 0) return false;
        return true;
    };
    const auto takesContext = [&](const api_calls::LimitCall& call) {
        return contextCall(call) && (call.isStatic || ownContextCall(call) || others.count(classOf(call)));
    };
    for (size_t k = 0; k < cases.size(); ++k) {
        if (static_cast<int>(k % static_cast<size_t>(parts)) != part) continue;
        const GCCase* c = &cases[k];
        for (const api_calls::LimitCall& call : calls) {
            if (c->state->extremes || !takesContext(call) || !run(c->name + ": " + call.key)) continue;
            const std::string on = ownContextCall(call) || call.isStatic ? "" : classOf(call);
            const std::vector<api_calls::Extreme> values = stateExtremes(call.number, 3);
            for (size_t i = 0; i < values.size(); ++i) {
                steps.push_back({c->name + ": " + call.key + "=" + values[i].text,
                                 [c, callPointer = &call, on, &others, v = values[i], last = i + 1 == values.size()] {
                                     GCSample& sample = gcSample();
                                     if (std::string made = sample.get(c); !made.empty()) {
                                         sample.drop();
                                         return made;
                                     }
                                     Object* target = nullptr;
                                     if (!on.empty()) {
                                         Ref<Object>& o = sample.others[on];
                                         if (!o) o = others.at(on)();
                                         target = o.get();
                                     }
                                     std::string what = sample.with([&](GC* gc) {
                                         callPointer->run(*sample.fixture, target ? target : gc, v);
                                         if (last) gc->drawText("abc", 1, 1);
                                         return std::string();
                                     });
                                     if (!what.empty()) sample.drop();
                                     return what;
                                 },
                                 c->name + ": " + call.key});
            }
        }
        const std::vector<GCOrdinary>& ops = gcOrdinary();
        for (size_t i = 0; i < ops.size(); ++i) {
            const GCOrdinary* op = &ops[i];
            if (!run(c->name + ": then " + op->name)) continue;
            steps.push_back({c->name + ": then " + op->name,
                             [c, op, last = i + 1 == ops.size()] {
                                 GCSample& sample = gcSample();
                                 // The ordinary operations start on a context as made.
                                 if (op == &gcOrdinary().front()) sample.drop();
                                 if (std::string made = sample.get(c); !made.empty()) {
                                     sample.drop();
                                     return made;
                                 }
                                 std::string what = sample.with([&](GC* gc) {
                                     std::string found = op->run(gc);
                                     if (found.empty() && last && c->state->readBack) found = c->state->readBack(gc);
                                     return found;
                                 });
                                 if (!what.empty()) sample.drop();
                                 return what;
                             },
                             c->name + ": then " + op->name});
        }
    }
    steps.push_back({"the samples released", [] {
                         gcSample().drop();
                         return std::string();
                     }});
    return steps;
}

// Every state on every target, in the order the runs are dealt them.
inline std::deque<GCCase> gcCases(const std::vector<GCTarget>& targets, const std::vector<GCState>& states) {
    std::deque<GCCase> cases;
    for (const GCTarget& t : targets)
        for (const GCState& s : states) cases.push_back({"GC on " + t.name + " [" + s.name + "]", &t, &s});
    return cases;
}

}  // namespace sample_states
