// The destruction registrations alive in the process (the listeners
// Object::addDestroyListener holds on objects that still live): a tally for
// checking that an owner takes back everything it registered.
#pragma once

#include <cstddef>

namespace kit::kithelper {

size_t destroyRegistrations() noexcept;

}  // namespace kit::kithelper
