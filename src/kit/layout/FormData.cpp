/*
 * Resolves a form child's edges: nearEdge and farEdge turn the left/top and right/bottom
 * attachments into a fraction of the composite size plus an offset, following sibling controls
 * through their own FormData. A Direction table of member pointers lets the same two methods serve
 * both directions. Results stay in the cache fields until clearResolved, so each edge is worked
 * out once per pass, and isVisited ends cycles between siblings. getWidth also records in needed
 * that the child's width was used.
 */
#include "kit/layout/FormData.h"

#include "kit/kithelper/Scopes.h"
#include "kit/KIT.h"
#include "kit/layout/IntRange.h"
#include "kit/layout/LayoutHost.h"
#include "kit/layout/LayoutText.h"

namespace kit::layout {

// The fields and edge names of one direction; left and top are the near
// edges, right and bottom the far ones.
struct FormData::Direction {
    Ref<FormAttachment> FormData::*nearAttachment;
    Ref<FormAttachment> FormData::*farAttachment;
    Ref<FormAttachment> FormData::*nearResolved;
    Ref<FormAttachment> FormData::*farResolved;
    int nearAlignment;
    int farAlignment;
    // The child's size along this direction, used to place a missing edge one size away from the
    // other.
    int (FormData::*size)(LayoutChild&, bool);
};

namespace {

// The FormData of a sibling that an attachment may follow: a live child of
// the same composite. A disposed sibling is dropped from the attachment.
FormData* followedSibling(FormAttachment& attachment, LayoutHost& host, LayoutChild*& sibling) {
    if (!attachment.control) return nullptr;
    // The control is cleared from the attachment itself, so this and later passes use the
    // attachment's own fraction and offset.
    if (host.isDisposed(attachment.control.get())) {
        attachment.control = nullptr;
        return nullptr;
    }
    sibling = host.find(attachment.control.get());
    // A control not found among the children, or one without FormData, gives null, and the caller
    // then uses the attachment as it stands.
    return sibling ? dynamic_cast<FormData*>(sibling->getLayoutData().get()) : nullptr;
}

}  // namespace

void FormData::computeSize(LayoutChild& child, int wHint, int hHint, bool flushCache) {
    measure(child, width, height, wHint, hHint, flushCache);
}

void FormData::flushCache() { flush(); }

int FormData::getWidth(LayoutChild& child, bool flushCache) {
    // Lets layoutForm see whether resolving an edge depended on the child's own width.
    needed = true;
    computeSize(child, width, height, flushCache);
    return cacheWidth;
}

int FormData::getHeight(LayoutChild& child, bool flushCache) {
    computeSize(child, width, height, flushCache);
    return cacheHeight;
}

// Sets the near edge one child size before the far edge when only the far edge is attached, or at
// 0 when neither is. A sibling attachment takes the sibling's near edge, its centre or its far
// edge, depending on the alignment.
Ref<FormAttachment> FormData::nearEdge(const Direction& d, LayoutHost& host, LayoutChild& child, int spacing,
                                       bool flush) {
    // A reference, so each return below also stores its result for the rest of the pass.
    Ref<FormAttachment>& resolved = this->*d.nearResolved;
    if (resolved) return resolved;
    // A cycle: the edge is asked for while it is being resolved.
    if (isVisited) return resolved = make<FormAttachment>(0, 0);
    Ref<FormAttachment> attachment = this->*d.nearAttachment;
    if (!attachment) {
        // FormAttachment(0, 0) has numerator 0 and offset 0, so it solves to 0 for any composite
        // size.
        if (!(this->*d.farAttachment)) return resolved = make<FormAttachment>(0, 0);
        Ref<FormAttachment> farSide = farEdge(d, host, child, spacing, flush);
        // A far edge of 0x + 200 and a child 80 wide give 0x + 120.
        return resolved = farSide->minus((this->*d.size)(child, flush));
    }
    LayoutChild* sibling = nullptr;
    FormData* siblingData = followedSibling(*attachment, host, sibling);
    // No followed sibling (none set, disposed, not found or without FormData): the attachment
    // itself is the edge.
    if (!siblingData) return resolved = attachment;
    // isVisited is held while the sibling resolves, so a chain of attachments leading back here
    // stops at the cycle case.
    kithelper::FlagScope visiting(isVisited, true, kithelper::atExit, false);
    Ref<FormAttachment> siblingNear = siblingData->nearEdge(d, host, *sibling, spacing, flush);
    Ref<FormAttachment> edge;
    if (attachment->alignment == d.nearAlignment) {
        edge = siblingNear->plus(attachment->offset);
    } else if (attachment->alignment == KIT::CENTER) {
        Ref<FormAttachment> siblingFar = siblingData->farEdge(d, host, *sibling, spacing, flush);
        // near + (far − near − size) / 2: a sibling from 10 to 110 and a child 40 wide give 10 +
        // (100 − 40) / 2 = 40.
        edge = siblingNear->plus(*siblingFar->minus(*siblingNear)->minus((this->*d.size)(child, flush))->divide(2));
    } else {
        // Any other alignment, including the default −1, follows the sibling's far edge, with
        // spacing added to the offset.
        edge = siblingData->farEdge(d, host, *sibling, spacing, flush)
                   ->plus(clampToInt(int64_t{attachment->offset} + spacing));
    }
    return resolved = edge;
}

// Mirrors nearEdge: a cycle or no attachments put the edge at the child's size, and a sibling's
// near edge is followed minus spacing.
Ref<FormAttachment> FormData::farEdge(const Direction& d, LayoutHost& host, LayoutChild& child, int spacing,
                                      bool flush) {
    Ref<FormAttachment>& resolved = this->*d.farResolved;
    if (resolved) return resolved;
    if (isVisited) return resolved = make<FormAttachment>(0, (this->*d.size)(child, flush));
    Ref<FormAttachment> attachment = this->*d.farAttachment;
    if (!attachment) {
        if (!(this->*d.nearAttachment)) return resolved = make<FormAttachment>(0, (this->*d.size)(child, flush));
        Ref<FormAttachment> nearSide = nearEdge(d, host, child, spacing, flush);
        return resolved = nearSide->plus((this->*d.size)(child, flush));
    }
    LayoutChild* sibling = nullptr;
    FormData* siblingData = followedSibling(*attachment, host, sibling);
    if (!siblingData) return resolved = attachment;
    kithelper::FlagScope visiting(isVisited, true, kithelper::atExit, false);
    Ref<FormAttachment> siblingFar = siblingData->farEdge(d, host, *sibling, spacing, flush);
    Ref<FormAttachment> edge;
    if (attachment->alignment == d.farAlignment) {
        edge = siblingFar->plus(attachment->offset);
    } else if (attachment->alignment == KIT::CENTER) {
        Ref<FormAttachment> siblingNear = siblingData->nearEdge(d, host, *sibling, spacing, flush);
        // far − (far − near − size) / 2: the same sibling and child give 110 − 30 = 80, 40 past
        // the near edge.
        edge = siblingFar->minus(*siblingFar->minus(*siblingNear)->minus((this->*d.size)(child, flush))->divide(2));
    } else {
        edge = siblingData->nearEdge(d, host, *sibling, spacing, flush)
                   ->plus(clampToInt(int64_t{attachment->offset} - spacing));
    }
    return resolved = edge;
}

namespace {

const FormData::Direction& horizontal() {
    static const FormData::Direction d{&FormData::left, &FormData::right, &FormData::cacheLeft, &FormData::cacheRight,
                                       KIT::LEFT,       KIT::RIGHT,       &FormData::getWidth};
    return d;
}

const FormData::Direction& vertical() {
    static const FormData::Direction d{&FormData::top, &FormData::bottom, &FormData::cacheTop, &FormData::cacheBottom,
                                       KIT::TOP,       KIT::BOTTOM,       &FormData::getHeight};
    return d;
}

}  // namespace

Ref<FormAttachment> FormData::getLeftAttachment(LayoutHost& host, LayoutChild& child, int spacing, bool flushCache) {
    return nearEdge(horizontal(), host, child, spacing, flushCache);
}

Ref<FormAttachment> FormData::getRightAttachment(LayoutHost& host, LayoutChild& child, int spacing, bool flushCache) {
    return farEdge(horizontal(), host, child, spacing, flushCache);
}

Ref<FormAttachment> FormData::getTopAttachment(LayoutHost& host, LayoutChild& child, int spacing, bool flushCache) {
    return nearEdge(vertical(), host, child, spacing, flushCache);
}

Ref<FormAttachment> FormData::getBottomAttachment(LayoutHost& host, LayoutChild& child, int spacing, bool flushCache) {
    return farEdge(vertical(), host, child, spacing, flushCache);
}

// Width and height are listed only when not -1, and each edge only when it is set.
std::string FormData::toString() const {
    LayoutText text(getName());
    text.fieldUnless("width", width, -1).fieldUnless("height", height, -1);
    if (left) text.field("left", left->toString());
    if (right) text.field("right", right->toString());
    if (top) text.field("top", top->toString());
    if (bottom) text.field("bottom", bottom->toString());
    return text.str();
}

}  // namespace kit::layout
