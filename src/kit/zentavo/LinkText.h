// A styled text that looks like a hyperlink: the address in the system's
// link blue, a tool tip naming it and the hand pointer. It handles no clicks
// itself; its owner listens for them.
#pragma once

#include <string>

#include "kit/custom/StyledText.h"

namespace kit::zentavo {

using kit::kithelper::Ref;

class LinkText : public custom::StyledText {
public:
    static Ref<LinkText> create(widgets::Composite* parent, int style, const std::string& address);

    // Shows the address, says where it leads in the tool tip, sizes the
    // widget to it, colours it and puts the hand pointer over it.
    virtual void setLink(const std::string& address);

protected:
    LinkText(widgets::Composite* parent, int style);
};

}  // namespace kit::zentavo
