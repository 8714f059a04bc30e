// Every public operation of every custom widget and item, called on a
// disposed widget ("Widget is disposed") and with null for each object
// parameter ("Argument cannot be null"). The operations come from the headers
// (DisposedCalls.inc, see support/DisposedCalls.h).
#include <gtest/gtest.h>

#include "kit/custom/CLabel.h"
#include "kit/custom/DefaultContent.h"
#include "kit/custom/SashForm.h"
#include "kit/custom/StyleRange.h"
#include "kit/custom/StyledText.h"
#include "kit/custom/TableTree.h"
#include "kit/custom/TableTreeItem.h"
#include "kit/printing/Printer.h"
#include "kit/zentavo/LinkText.h"
#include "support/DisposedWidgets.h"

namespace api_calls {
// No printer here: a printing call on a disposed widget is refused before the
// printer is looked at, and a live widget's null printer is the null case.
template <>
struct Live<kit::printing::Printer> {
    static kit::printing::Printer* get(Fixture&) { return nullptr; }
};
// These specializations come before DisposedCalls.inc is included. The language requires an
// explicit specialization to be declared before any use that would instantiate the primary
// template.
template <>
struct Live<kit::custom::TableTreeItem> {
    // Each call builds a fresh TableTree under sampleShell() and a NONE-style item in it, and the
    // item goes through kept.
    static kit::custom::TableTreeItem* get(Fixture& f) {
        return kept(f, kit::custom::TableTreeItem::create(
                           kit::custom::TableTree::create(sampleShell(), kit::KIT::NONE).get(), kit::KIT::NONE));
    }
};
template <>
struct Live<kit::custom::StyledTextContent> {
    // Any call that asks for a StyledTextContent is given a new DefaultContent.
    static kit::custom::StyledTextContent* get(Fixture& f) { return kept(f, kit::make<kit::custom::DefaultContent>()); }
};
template <>
struct Live<kit::custom::Bullet> {
    static kit::custom::Bullet* get(Fixture& f) {
        // A Bullet is built around a default StyleRange, the same way as in the shared samples.
        return kept(f, kit::make<kit::custom::Bullet>(kit::make<kit::custom::StyleRange>()));
    }
};
}  // namespace api_calls

#include "DisposedCalls.inc"

using namespace api_calls;
using kit::KIT;
using namespace kit::custom;

// Wherever a Device is asked for, this definition supplies the sample display.
kit::graphics::Device* api_calls::sampleDevice() { return sampleDisplay(); }

namespace {

// The map runs from each widget's qualified class name to a factory wrapped by widgetSample. Each
// factory makes a new widget on sampleShell() with NONE style, except StyledText, which needs
// MULTI. The static table is built on the first call.
const Samples& samples() {
    static const Samples s = {
        {"kit::custom::CLabel", widgetSample<CLabel>([] { return CLabel::create(sampleShell(), KIT::NONE); })},
        {"kit::custom::SashForm", widgetSample<SashForm>([] { return SashForm::create(sampleShell(), KIT::NONE); })},
        {"kit::custom::StyledText",
         widgetSample<StyledText>([] { return StyledText::create(sampleShell(), KIT::MULTI); })},
        {"kit::custom::TableTree", widgetSample<TableTree>([] { return TableTree::create(sampleShell(), KIT::NONE); })},
        {"kit::custom::TableTreeItem", widgetSample<TableTreeItem>([] {
             // The item sample creates its own TableTree and passes it to TableTreeItem::create as
             // a raw pointer.
             return TableTreeItem::create(TableTree::create(sampleShell(), KIT::NONE).get(), KIT::NONE);
         })},
        {"kit::zentavo::LinkText", widgetSample<kit::zentavo::LinkText>([] {
             // LinkText::create takes a fixed string as a third argument besides the parent and
             // style.
             return kit::zentavo::LinkText::create(sampleShell(), KIT::NONE, "https://example.invalid/");
         })},
    };
    return s;
}

// Operations that answer on a disposed widget by design (with those of the
// widgets layer): the tree's and items' structure queries and the labels'
// and styled text's layout steps, which are specified without a widget check.
const Exceptions& answersDisposed() {
    // These two reasons are shared by many entries below, so one Excuse object each is enough.
    static const Excuse noCheck = "specified without a widget check";
    static const Excuse internal = "an internal step of the widget's own layout, without a widget check";
    // Each key is "Class.method(signature)" and each value gives the reason the call is not
    // refused on a disposed widget. The key has to spell the signature exactly as the generated
    // calls name it.
    static const Exceptions e = {
        {"CLabel.findMnemonic(string_view)", "a text utility that reads no state of the widget"},
        {"CLabel.shortenText(GC*, const string&, int)", internal},
        {"CLabel.validateOffset(TextLayout*, int)", internal},
        {"SashForm.getMaximizedControl()", noCheck},
        {"SashForm.getOrientation()", noCheck},
        {"SashForm.onDragSash(Event*)", "the sashes' listener; a disposed form has no sash left to drag"},
        {"StyledText.getWrapWidth()", internal},
        {"TableTree.expandItem(TableTreeItem*)", noCheck},
        {"TableTree.getItemCount()", noCheck},
        {"TableTree.getItemForTableItem(TableItem*)", noCheck},
        {"TableTree.getTable()", noCheck},
        {"TableTree.indexOf(TableTreeItem*)", noCheck},
        {"TableTree.isInDispose()", "answers the state it asks about"},
        {"TableTree.removeItem(TableTreeItem*)", noCheck},
        {"TableTreeItem.addItem(TableTreeItem*, int)", noCheck},
        {"TableTreeItem.expandAll(Notify)", noCheck},
        {"TableTreeItem.expandedIndexOf(TableTreeItem*)", noCheck},
        {"TableTreeItem.getExpanded()", noCheck},
        {"TableTreeItem.getImageAt(int)", noCheck},
        {"TableTreeItem.getIndent()", noCheck},
        {"TableTreeItem.getItemCount()", noCheck},
        {"TableTreeItem.getItemForTableItem(TableItem*)", noCheck},
        {"TableTreeItem.getItems()", noCheck},
        {"TableTreeItem.getParent()", noCheck},
        {"TableTreeItem.getParentItem()", noCheck},
        {"TableTreeItem.getTableItem()", noCheck},
        {"TableTreeItem.getTextAt(int)", noCheck},
        {"TableTreeItem.getVisible()", noCheck},
        {"TableTreeItem.indexOf(TableTreeItem*)", noCheck},
        {"TableTreeItem.removeItem(TableTreeItem*)", noCheck},
        {"TableTreeItem.setVisible(bool)", noCheck},
        {"TableTreeItem.visibleChildrenCount()", noCheck},
    };
    // At 678 this list is merged with the widgets layer's own list.
    return e;
}

// Operations whose object parameter may be null (with those of the widgets
// layer).
const Exceptions& takesNull() {
    // clears and findsNothing carry only a reason.
    static const Excuse clears = "null restores the default or removes the value";
    static const Excuse findsNothing = "null is none of the items: nothing found, nothing changed";
    // nullStyle pairs its reason with ERROR_ARGUMENT_NOT_VALID. Those calls are expected to fail
    // with that code instead of the null-argument error.
    static const Excuse nullStyle(kit::KIT::ERROR_ARGUMENT_NOT_VALID, "a null style is refused as not valid (error 5)");
    // A key ends with the null parameter's name, or "name[0]" for a null first element. The same
    // method can appear once per parameter, as setStyleRanges does for ranges and styles. The
    // first entry uses Expect::works(), so that call must succeed with a null colour.
    static const Exceptions e = {
        {"CLabel.setBackground(const vector<Color*>*, const vector<int>&, GradientDirection) colors[0]=null",
         {Expect::works(), "a null colour in a gradient is the label's background"}},
        {"StyledText.setStyleRanges(const vector<Ref<StyleRange>>&) styles[0]=null", nullStyle},
        {"StyledText.setStyleRanges(const vector<int>&, const vector<Ref<StyleRange>>&) styles[0]=null", nullStyle},
        {"StyledText.setStyleRanges(int, int, const vector<int>*, const vector<Ref<StyleRange>>*) styles[0]=null",
         nullStyle},
        {"StyledText.replaceStyleRanges(int, int, const vector<Ref<StyleRange>>&) styles[0]=null", nullStyle},
        {"CLabel.getTotalSize(Image*, const string&) image=null", "the size of the text alone"},
        {"CLabel.setBackground(Image*) image=null", clears},
        {"CLabel.setBackground(const vector<Color*>*, const vector<int>&, GradientDirection) colors=null", clears},
        {"CLabel.setImage(Image*) image=null", clears},
        {"SashForm.onDragSash(Event*) event=null", "the sashes' listener; no event, nothing dragged"},
        {"SashForm.setMaximizedControl(Control*) control=null", clears},
        {"StyledText.setLineBackground(int, int, Ref<Color>) background=null", clears},
        {"StyledText.setLineBullet(int, int, Ref<Bullet>) bullet=null", clears},
        {"StyledText.setSelectionBackground(Color*) color=null", clears},
        {"StyledText.setSelectionForeground(Color*) color=null", clears},
        {"StyledText.setStyleRange(Ref<StyleRange>) range=null", "null clears the styles of the whole text"},
        {"StyledText.setStyleRanges(int, int, const vector<int>*, const vector<Ref<StyleRange>>*) ranges=null",
         "null ranges with null styles clear the range's styles"},
        {"StyledText.setStyleRanges(int, int, const vector<int>*, const vector<Ref<StyleRange>>*) styles=null",
         "null ranges with null styles clear the range's styles"},
        {"TableTree.expandItem(TableTreeItem*) item=null", findsNothing},
        {"TableTree.getItemForTableItem(TableItem*) row=null", findsNothing},
        {"TableTree.indexOf(TableTreeItem*) item=null", findsNothing},
        {"TableTree.removeItem(TableTreeItem*) item=null", findsNothing},
        {"TableTreeItem.expandedIndexOf(TableTreeItem*) item=null", findsNothing},
        {"TableTreeItem.getItemForTableItem(TableItem*) row=null", findsNothing},
        {"TableTreeItem.indexOf(TableTreeItem*) item=null", findsNothing},
        {"TableTreeItem.removeItem(TableTreeItem*) item=null", findsNothing},
        {"TableTreeItem.setBackground(Color*) color=null", clears},
        {"TableTreeItem.setFont(Font*) font=null", clears},
        {"TableTreeItem.setForeground(Color*) color=null", clears},
        {"TableTreeItem.setImageAt(int, Image*) image=null", clears},
    };
    return e;
}

// The macro builds the CustomDisposed tests. Each exception list joins this layer's entries with
// the widgets layer's entries through merged, which takes pointers to the lists.
QL_DISPOSED_AND_NULL_TESTS(CustomDisposed, merged({&answersDisposed(), &widgetsAnswerDisposed()}),
                           merged({&takesNull(), &widgetsTakeNull()}))

}  // namespace
