// Replaces elements' own equality and hashing where a viewer compares model
// elements, so that distinct objects standing for one model entity match.
#pragma once

#include <cstdint>

#include "kit/kithelper/Object.h"

namespace kitx::ui::viewers {

using kit::kithelper::Object;
using kit::kithelper::Ref;

class IElementComparer : public virtual Object {
public:
    virtual bool equals(const Object* a, const Object* b) const = 0;
    virtual uint32_t hashCode(const Object* element) const = 0;
};

// Equality of two elements under an optional comparer: null equals only null.
bool elementsEqual(const IElementComparer* comparer, const Object* a, const Object* b);
uint32_t elementHash(const IElementComparer* comparer, const Object* element);

}  // namespace kitx::ui::viewers
