// Layout data of one child of a form layout: its four edge attachments and
// optional width and height, plus the measurement cache and the edges
// resolved during one pass.
#pragma once

#include <string>

#include "kit/layout/FormAttachment.h"
#include "kit/layout/MeasureCache.h"

namespace kit::layout {

class LayoutChild;
class LayoutHost;

class FormData : public Object, public MeasureCache {
public:
    FormData() = default;
    FormData(int w, int h) : width(w), height(h) {}

    std::string toString() const override;
    virtual void computeSize(LayoutChild& child, int wHint, int hHint, bool flushCache);
    virtual void flushCache();
    // The child's measured width (recording that it was needed) and height.
    virtual int getWidth(LayoutChild& child, bool flushCache);
    virtual int getHeight(LayoutChild& child, bool flushCache);
    // The child's edges in the composite's coordinates, resolved once per
    // pass; `host` finds the siblings that attachments name.
    virtual Ref<FormAttachment> getLeftAttachment(LayoutHost& host, LayoutChild& child, int spacing, bool flushCache);
    virtual Ref<FormAttachment> getRightAttachment(LayoutHost& host, LayoutChild& child, int spacing, bool flushCache);
    virtual Ref<FormAttachment> getTopAttachment(LayoutHost& host, LayoutChild& child, int spacing, bool flushCache);
    virtual Ref<FormAttachment> getBottomAttachment(LayoutHost& host, LayoutChild& child, int spacing, bool flushCache);
    virtual std::string getName() const { return "FormData"; }
    // Forgets the edges of the pass.
    void clearResolved() { cacheLeft = cacheRight = cacheTop = cacheBottom = nullptr; }

    int width = -1;
    int height = -1;
    Ref<FormAttachment> left, right, top, bottom;
    Ref<FormAttachment> cacheLeft, cacheRight, cacheTop, cacheBottom;
    bool isVisited = false;  // one of the child's edges is being resolved
    bool needed = false;  // the child's own width was asked for

    // Internal: the fields and edges of one direction.
    struct Direction;

private:
    Ref<FormAttachment> nearEdge(const Direction& d, LayoutHost& host, LayoutChild& child, int spacing, bool flush);
    Ref<FormAttachment> farEdge(const Direction& d, LayoutHost& host, LayoutChild& child, int spacing, bool flush);
};

}  // namespace kit::layout
