// Drawing contexts in every state that changes what their operations
// compute: on an image, on a window outside its paint and inside it, and on
// a printer's page; plain, advanced, XOR and laid out right to left, each
// with every call of the integer table that takes a context
// (LimitCalls.inc); and with their own values at the extremes, each then
// drawing and reading back (support/SampleStateGraphics.h). A run per
// target, each its own CTest entry; the printer's runs alone on the
// printer.
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <stdexcept>

#include "kit/graphics/Font.h"
#include "kit/printing/Printer.h"
#include "kit/widgets/Canvas.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Listener.h"
#include "kit/widgets/Shell.h"
#include "support/ContentCalls.h"
#include "support/PrintJob.h"
#include "support/SampleStateGraphics.h"

#include "LimitCalls.inc"

using namespace api_calls;
using namespace kit::graphics;
using namespace sample_states;
using kit::KIT;
using kit::widgets::Canvas;
using kit::widgets::Display;
using kit::widgets::Shell;

Device* api_calls::sampleDevice() {
    static Ref<Display> d = Display::getDefault();
    return d.get();
}

namespace {

const std::string kText = "alpha beta\ngamma delta\nepsilon";

// A canvas in a shell of its own, open on the screen; disposing the shell
// ends both.
Ref<Canvas> openCanvas(int style) {
    Ref<Shell> shell = Shell::create(Display::getDefault().get(), KIT::SHELL_TRIM);
    shell->setSize(220, 160);
    Ref<Canvas> canvas = Canvas::create(shell.get(), style & KIT::RIGHT_TO_LEFT);
    canvas->setBounds(0, 0, 200, 120);
    shell->open();
    content::settle();
    return canvas;
}
void closeCanvas(Object* o) { dynamic_cast<Canvas*>(o)->getShell()->dispose(); }

// The printer of the run, with a job and a page started; the page is
// abandoned when the samples are released (nothing is printed).
kit::printing::Printer* runPrinter() {
    static Ref<kit::printing::Printer> printer = [] {
        Ref<kit::printing::Printer> p = kit::printing::Printer::create();
        const std::string job = qltest::printJobName("ql-gc-states");
        if (!p->startJob(&job) || !p->startPage()) throw std::runtime_error("the printer started no page");
        return p;
    }();
    return printer.get();
}

const std::vector<GCTarget>& targets() {
    static const std::vector<GCTarget> t = {
        {"an image", [](int) -> Ref<Object> { return Image::withSize(sampleDevice(), 64, 48); },
         [](Object* image, int style) { return GC::create(dynamic_cast<Image*>(image), style); },
         [](Object* image) { dynamic_cast<Image*>(image)->dispose(); }},
        {"a window", [](int style) -> Ref<Object> { return openCanvas(style); },
         [](Object* canvas, int style) { return GC::create(dynamic_cast<Canvas*>(canvas), style); }, closeCanvas},
        {"a window in its paint",
         [](int style) -> Ref<Object> {
             Ref<Canvas> canvas = openCanvas(style);
             static Ref<Object> painter = kit::widgets::Listener::dgListener([](kit::widgets::Event* e) {
                 if (gcSample().inPaint && e->gc) gcSample().inPaint(e->gc.get());
             });
             canvas->addListener(KIT::Paint, dynamic_cast<kit::widgets::Listener*>(painter.get()));
             return canvas;
         },
         nullptr, closeCanvas,
         [](Object* o) {
             auto* canvas = dynamic_cast<Canvas*>(o);
             canvas->redraw();
             canvas->update();
         }},
        {"a printer's page", [](int) -> Ref<Object> { return Ref<Object>(runPrinter()); },
         [](Object* printer, int style) { return GC::create(dynamic_cast<kit::printing::Printer*>(printer), style); }},
    };
    return t;
}

std::function<std::string(GC*)> lineWidthReads(int expected) {
    return [expected](GC* gc) {
        std::string what = readsBack("getLineWidth()", gc->getLineWidth(), expected);
        if (what.empty())
            what = readsBack("getLineAttributes()->width", static_cast<long long>(gc->getLineAttributes()->width) >= 0,
                             expected >= 0);
        return what;
    };
}

// A font as large as its height allows, on the context's device.
void largestFont(GC* gc) {
    static std::vector<Ref<Font>> fonts;
    fonts.push_back(Font::create(gc->getDevice().get(), "Tahoma", INT_MAX, KIT::BOLD | KIT::ITALIC));
    gc->setFont(fonts.back().get());
}

const std::vector<GCState>& states() {
    static const std::vector<GCState> s = {
        {"plain"},
        {"advanced", 0, [](GC* gc) { gc->setAdvanced(true); }},
        {"XOR", 0, [](GC* gc) { gc->setXORMode(true); }},
        {"RIGHT_TO_LEFT", KIT::RIGHT_TO_LEFT},
        {"line width INT_MAX", 0, [](GC* gc) { gc->setLineWidth(INT_MAX); }, true, lineWidthReads(INT_MAX)},
        {"line width INT_MIN", 0, [](GC* gc) { gc->setLineWidth(INT_MIN); }, true, lineWidthReads(INT_MIN)},
        {"advanced, line width INT_MAX", 0,
         [](GC* gc) {
             gc->setAdvanced(true);
             gc->setLineWidth(INT_MAX);
         },
         true, lineWidthReads(INT_MAX)},
        {"XOR, line width INT_MAX", 0,
         [](GC* gc) {
             gc->setXORMode(true);
             gc->setLineWidth(INT_MAX);
         },
         true, lineWidthReads(INT_MAX)},
        {"line dash at INT_MAX", 0,
         [](GC* gc) {
             const std::vector<int> dashes{INT_MAX, 1, INT_MAX};
             gc->setLineDash(&dashes);
         },
         true,
         [](GC* gc) {
             const std::vector<int> read = gc->getLineDash();
             if (read == std::vector<int>{INT_MAX, 1, INT_MAX}) return std::string();
             std::string text = "getLineDash() read";
             for (int v : read) text += " " + std::to_string(v);
             return text;
         }},
        {"clipped to the ends of int", 0, [](GC* gc) { gc->setClipping(INT_MIN, INT_MIN, INT_MAX, INT_MAX); }, true},
        {"clipped past the end of int", 0, [](GC* gc) { gc->setClipping(INT_MAX, INT_MAX, INT_MAX, INT_MAX); }, true},
        {"advanced, clipped to the ends of int", 0,
         [](GC* gc) {
             gc->setAdvanced(true);
             gc->setClipping(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
         },
         true},
        {"transform at the ends of float", 0,
         [](GC* gc) {
             Ref<Transform> t = Transform::create(gc->getDevice().get(), 3e38f, 0, 0, 3e38f, 3e9f, -3e9f);
             gc->setTransform(t.get());
             t->dispose();
         },
         true},
        {"transform that flattens", 0,
         [](GC* gc) {
             Ref<Transform> t = Transform::create(gc->getDevice().get(), 0, 0, 0, 0, INT_MAX, INT_MIN);
             gc->setTransform(t.get());
             t->dispose();
         },
         true},
        {"alpha 0", 0, [](GC* gc) { gc->setAlpha(0); }, true,
         [](GC* gc) { return readsBack("getAlpha()", gc->getAlpha(), 0); }},
        {"the largest font", 0, largestFont, true},
    };
    return s;
}

// The objects of other classes the calls that take a context are made on.
const Others& others() {
    static const Others o = {
        {"kit::graphics::TextLayout",
         [] {
             Ref<TextLayout> l = TextLayout::create(sampleDevice());
             l->setText(kText);
             return Ref<Object>(l);
         }},
        {"kit::graphics::Path",
         [] {
             Ref<Path> p = Path::create(sampleDevice());
             p->moveTo(1, 1);
             p->lineTo(10, 10);
             p->addRectangle(2, 2, 8, 8);
             return Ref<Object>(p);
         }},
    };
    return o;
}

const std::deque<GCCase>& cases() {
    static const std::deque<GCCase> c = gcCases(targets(), states());
    return c;
}

// The cases of one target.
std::deque<GCCase> casesOn(const std::string& target) {
    std::deque<GCCase> on;
    for (const GCCase& c : cases())
        if (c.target->name == target) on.push_back(c);
    return on;
}

// PENDING: faults this table finds in files changed on other branches at
// the same time ("fixed on another branch": the entry goes once that branch
// has landed, and the test says so), and open ones with their reason.
const std::vector<supervised::Pending>& pendingStates() {
    static const std::vector<supervised::Pending> p = {};
    return p;
}

const bool registered = [] {
    for (size_t t = 0; t < targets().size(); ++t)
        supervised::runs()["states-" + std::to_string(t)] = [t] {
            // The steps hold their cases: one list per target, kept.
            static std::map<size_t, std::deque<GCCase>> byTarget;
            std::deque<GCCase>& on = byTarget[t];
            if (on.empty()) on = casesOn(targets()[t].name);
            return gcStateSteps(on, limitCalls, others(), 0, 1);
        };
    return true;
}();

}  // namespace

// Every call of the table that takes a context runs in the states: one of
// another class needs an object of its class to be made on.
TEST(GraphicsStates, EveryCallThatTakesAContextRuns) {
    EXPECT_EQ(api_calls::lines(gcCallProblems(limitCalls, others())), "");
}

// One test per target; CTest runs each alone.
class GraphicsStatesRun : public testing::TestWithParam<int> {};
TEST_P(GraphicsStatesRun, EveryCallAndOrdinaryOperationEndsInAnAnswer) {
    supervised::expectClean("states-" + std::to_string(GetParam()), pendingStates());
}
INSTANTIATE_TEST_SUITE_P(Target, GraphicsStatesRun, testing::Range(0, 4));

int main(int argc, char** argv) { return supervised::main(argc, argv); }
