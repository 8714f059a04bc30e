// Places every child of a composite by its four edges, each given by a
// FormAttachment in the child's FormData.
#pragma once

#include <string>

#include "kit/layout/HostedLayout.h"

namespace kit::layout {

class FormData;

class FormLayout : public HostedLayout {
public:
    using HostedLayout::computeSize;
    using HostedLayout::flushCache;
    using HostedLayout::layout;

    std::string toString() const override;
    graphics::Point computeSize(LayoutHost& host, int wHint, int hHint, bool flushCache) override;
    void layout(LayoutHost& host, bool flushCache) override;
    // The composite width (height) at which the child gets its own size.
    virtual int computeHeight(LayoutHost& host, LayoutChild& child, FormData& data, bool flushCache);
    virtual int computeWidth(LayoutHost& host, LayoutChild& child, FormData& data, bool flushCache);
    virtual std::string getName() const { return "FormLayout"; }
    virtual graphics::Point layoutForm(LayoutHost& host, Placement placement, int x, int y, int width, int height,
                                       bool flushCache);

    int marginWidth = 0;
    int marginHeight = 0;
    int marginLeft = 0;
    int marginTop = 0;
    int marginRight = 0;
    int marginBottom = 0;
    int spacing = 0;

protected:
    void flushData(Object* data) override;
};

}  // namespace kit::layout
