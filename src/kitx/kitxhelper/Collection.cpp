/*
 * Implements lists, sets, maps and a locked hash table of Ref<Object> over standard containers;
 * members defined with QL_STOP end the process. Shared helpers do the common work: walk visits a
 * container and throws IllegalStateException if the collection's changes counter moves during a
 * visit, elementsOf and pairsOf copy an argument collection before use since it may be the
 * receiver, and the map templates give HashMap and TreeMap one put, remove, lookup and view path.
 * Removed elements are released only after a container is whole again. Iterators, entries and
 * enumerations hold their collection through selfRef, which needs Ref ownership.
 */
#include "kitx/kitxhelper/Collection.h"

#include "kit/kithelper/utils.h"

namespace kitx::kitxhelper {

using kit::kithelper::IllegalArgumentException;
using kit::kithelper::IllegalStateException;
using kit::kithelper::IndexOutOfBoundsException;
using kit::kithelper::NullPointerException;
using kit::kithelper::objectsEqual;
namespace utils = kit::kithelper::utils;

// Members declared by the library but not implemented end the process here.
#define QL_STOP() utils::exitNotImplemented()

namespace {

// Wraps the text with the library's boxString, so each String convenience method can forward to
// its Object overload.
Ref<Object> boxed(const std::string& text) { return Ref<Object>(utils::boxString(text)); }

// Iterators and map entries hold their collection. Taking a reference to an
// object that no Ref owns would free it when the reference goes, so refuse.
template <typename T>
Ref<T> selfRef(const T* self) {
    // A count of zero means no Ref owns the object, for example a collection declared as a local;
    // iterator(), entrySet() and the enumerations then throw instead of handing it out.
    if (self->refCount() == 0)
        throw IllegalStateException("a collection must be made with make<> to hand out references to itself");
    // The const_cast lets const methods such as entrySet and snapshot hand out their own object;
    // the new Ref keeps the collection alive while the iterator or entry lives.
    return Ref<T>(const_cast<T*>(self));
}

void requireCollection(const void* c) {
    // Raised with an empty message for a null collection or map argument, before anything is read
    // from it.
    if (!c) throw NullPointerException("");
}

// The same reference (null matches null), or both non-null and `asked`'s
// equality holds for `other`.
bool sameOrEqual(const Ref<Object>& asked, const Ref<Object>& other) {
    // Comparing pointers first makes null equal null and settles an object against itself without
    // calling its equality.
    if (asked.get() == other.get()) return true;
    // Only asked's opEquals is called, so argument order picks whose rule applies:
    // ArrayList::contains passes the argument first, and indexOf passes the stored element first.
    return asked && other && asked->opEquals(other.get());
}

// Walks a standard container, handing each element to `visit`. The element
// is copied out first, so a visitor that drops it from the collection does not
// leave the walk holding a freed node; but a structural change invalidates the
// container's position, so the walk stops with an exception instead.
template <typename Container, typename Visit>
int walk(const Container& c, const uint64_t& changes, Visit visit) {
    // changes is held by reference, so a change made inside visit shows up at the next check. For
    // example, a visitor that adds to a HashSet moves its counter from 5 to 6, and the walk throws
    // before advancing the now-unreliable iterator.
    const uint64_t expected = changes;
    for (auto it = c.begin(); it != c.end(); ++it) {
        // A non-zero result ends the walk and is returned as is; 0 means go on, and a full walk
        // answers 0.
        int result = visit(*it);
        if (result != 0) return result;
        if (changes != expected) throw IllegalStateException("collection changed during a walk");
    }
    return 0;
}

int visitElement(const Visitor& visitor, const Ref<Object>& element) {
    // The visitor receives this local copy, not the container's slot.
    Ref<Object> e = element;
    return visitor(e);
}

template <typename Pair>
int visitPair(const EntryVisitor& visitor, const Pair& pair) {
    // Both key and value are copied, so the visitor never holds a reference into a map node.
    Ref<Object> k = pair.first, v = pair.second;
    return visitor(k, v);
}

// Every element of c, collected before any of them is used: c may be the
// very collection the caller is about to change.
ObjectArray elementsOf(const Collection& c) {
    ObjectArray elements;
    // Returning 0 lets c's walk run to its end, so every element is gathered.
    c.forEach([&](const Ref<Object>& e) {
        elements.push_back(e);
        return 0;
    });
    return elements;
}

// Every pair of t, collected first for the same reason.
std::vector<std::pair<Ref<Object>, Ref<Object>>> pairsOf(const Map& t) {
    std::vector<std::pair<Ref<Object>, Ref<Object>>> pairs;
    // The same 0 keeps the map's walk going over every entry.
    t.forEachEntry([&](const Ref<Object>& k, const Ref<Object>& v) {
        pairs.emplace_back(k, v);
        return 0;
    });
    return pairs;
}

// Whether `self` contains every element of c; the walk stops at the first
// element it lacks. A null c raises NullPointerException.
template <typename Self>
bool containsEvery(const Self& self, const Ref<Collection>& c) {
    requireCollection(c.get());
    // 2 is the visitor's stop signal for a missing element; forEach returns the first non-zero
    // result, so anything but 2 means all were found. An empty c visits nothing and answers true.
    return c->forEach([&self](const Ref<Object>& e) { return self.contains(e) ? 0 : 2; }) != 2;
}

// ---- What HashMap and TreeMap do alike over their containers ----

// Stores value under key and answers the value that was there, or null. An
// existing value object stays in place when `keep` (stored value) says the
// new one is equal to it; the two maps ask that equality in opposite ways.
template <typename Container, typename Keep>
Ref<Object> putValue(Container& map, uint64_t& changes, const Ref<Object>& key, const Ref<Object>& value, Keep keep) {
    // Not try_emplace: for the sorted map it inserts at the lower bound as a
    // hint, and a key order that is no strict order (the keys' own opCmp)
    // then hangs the new node where another one is, losing it. A plain
    // insert only ever fills an empty place, whatever the order answers.
    auto [it, inserted] = map.insert({key, value});
    // Only a new key counts as a structural change; replacing a value leaves changes alone, so a
    // walk in progress goes on.
    if (inserted) {
        ++changes;
        return nullptr;
    }
    // The old value is returned even when it stays. For example, put(k, x) over a stored value
    // equal to x keeps the stored object and returns it.
    Ref<Object> previous = it->second;
    // keep false means the new value object replaces the stored one; the key object already in the
    // map is never replaced.
    if (!keep(previous)) it->second = value;
    return previous;
}

template <typename Container>
Ref<Object> removeKey(Container& map, uint64_t& changes, const Ref<Object>& key) {
    auto it = map.find(key);
    // A missing key answers null, the same as a key stored with a null value.
    if (it == map.end()) return nullptr;
    // The key goes with `gone`, once the map is whole again: its destructor
    // is outside code, which may use the map.
    auto gone = map.extract(it);
    // The value is moved out of the node handle; the key is released when gone leaves scope at
    // return, after changes is raised.
    ++changes;
    return std::move(gone.mapped());
}

template <typename Container>
Ref<Object> valueOf(const Container& map, const Ref<Object>& key) {
    // Null both for a missing key and for a null value; containsKey tells the two apart.
    auto it = map.find(key);
    return it == map.end() ? nullptr : it->second;
}

// A new ArrayList of the values in the container's walk order.
template <typename Container>
Ref<Collection> valuesOf(const Container& map) {
    // The list is a snapshot sized to the map; later puts and removals do not show in it.
    auto list = make<ArrayList>(static_cast<int>(map.size()));
    for (const auto& pair : map) list->add(pair.second);
    return list;
}

// A new set of the given class holding every key.
template <typename SetClass, typename Container>
Ref<Set> keysOf(const Container& map) {
    // A copy of the keys: removing from this set does not touch the map.
    auto keys = make<SetClass>();
    for (const auto& pair : map) keys->add(pair.first);
    return keys;
}

// A new set of the given class holding a MapEntry of `self` for every key.
template <typename SetClass, typename Container>
Ref<Set> entriesOf(const Container& map, const Ref<Map>& self) {
    auto entries = make<SetClass>();
    // Each entry stores the map and only its key. getValue and setValue go through the map, so an
    // entry sees later puts and reads null after its key is removed.
    for (const auto& pair : map) entries->add(make<MapEntry>(self, pair.first));
    return entries;
}

template <typename Container>
int walkValues(const Container& map, const uint64_t& changes, const Visitor& visitor) {
    // The visitor gets only the value of each pair, under the same change check as forEach.
    return walk(map, changes, [&](const auto& pair) { return visitElement(visitor, pair.second); });
}

template <typename Container>
int walkEntries(const Container& map, const uint64_t& changes, const EntryVisitor& visitor) {
    return walk(map, changes, [&](const auto& pair) { return visitPair(visitor, pair); });
}

}  // namespace

// ==== Abstract bases ===================================================================

std::string AbstractCollection::toString() const { QL_STOP(); }
uint32_t AbstractCollection::toHash() const { QL_STOP(); }
bool AbstractCollection::opEquals(const Object*) const { QL_STOP(); }
bool AbstractCollection::add(const Ref<Object>&) { QL_STOP(); }
bool AbstractCollection::addAll(const Ref<Collection>&) { QL_STOP(); }
void AbstractCollection::clear() { QL_STOP(); }
bool AbstractCollection::contains(const Ref<Object>&) const { QL_STOP(); }
bool AbstractCollection::isEmpty() const { QL_STOP(); }
bool AbstractCollection::remove(const Ref<Object>&) { QL_STOP(); }
bool AbstractCollection::retainAll(const Ref<Collection>&) { QL_STOP(); }
ObjectArray AbstractCollection::toArray() const { QL_STOP(); }
ObjectArray AbstractCollection::toArrayInto(ObjectArray&) const { QL_STOP(); }

// Needs only this object's contains and c's forEach, so every subclass with those two can inherit
// it.
bool AbstractCollection::containsAll(const Ref<Collection>& c) const { return containsEvery(*this, c); }

bool AbstractCollection::removeString(const std::string& text) { return remove(boxed(text)); }

// A null c raises NullPointerException before any removal.
bool AbstractCollection::removeAll(const Ref<Collection>& c) {
    requireCollection(c.get());
    bool changed = false;
    // c's elements are copied first, so removeAll(itself) works. For example, on a list [a, b] it
    // removes a, then b, and answers true.
    for (const Ref<Object>& e : elementsOf(*c))
        if (remove(e)) changed = true;
    return changed;
}

uint32_t AbstractSet::toHash() const { QL_STOP(); }
bool AbstractSet::opEquals(const Object*) const { QL_STOP(); }

uint32_t AbstractList::toHash() const {
    // The hash starts at 1 and walks in index order with multiplier 31, a null counting 0.
    // Elements hashing 2 and 3 give 31*(31*1+2)+3 = 1026; uint32_t arithmetic wraps on overflow.
    uint32_t h = 1;
    // The size is asked again each turn: an element's hash may change the list.
    for (int i = 0; i < size(); ++i) {
        Ref<Object> e = get(i);
        h = 31 * h + (e ? e->toHash() : 0);
    }
    return h;
}

bool AbstractList::containsString(const std::string& text) const { return contains(boxed(text)); }

AbstractMap::AbstractMap() { QL_STOP(); }
std::string AbstractMap::toString() const { QL_STOP(); }
uint32_t AbstractMap::toHash() const { QL_STOP(); }
void AbstractMap::clear() { QL_STOP(); }
Ref<Object> AbstractMap::clone() const { QL_STOP(); }
bool AbstractMap::containsKey(const Ref<Object>&) const { QL_STOP(); }
bool AbstractMap::containsValue(const Ref<Object>&) const { QL_STOP(); }
Ref<Object> AbstractMap::get(const Ref<Object>&) const { QL_STOP(); }
bool AbstractMap::isEmpty() const { QL_STOP(); }
Ref<Set> AbstractMap::keySet() const { QL_STOP(); }
Ref<Object> AbstractMap::put(const Ref<Object>&, const Ref<Object>&) { QL_STOP(); }
void AbstractMap::putAll(const Ref<Map>&) { QL_STOP(); }
Ref<Object> AbstractMap::remove(const Ref<Object>&) { QL_STOP(); }
int AbstractMap::size() const { QL_STOP(); }
Ref<Collection> AbstractMap::values() const { QL_STOP(); }

bool AbstractMap::opEquals(const Object* other) const {
    // Any Map can be compared, whatever its class; a non-map other answers false.
    auto* map = dynamic_cast<const Map*>(other);
    if (!map) return false;
    // Equality is decided by comparing both entry sets. In HashMap and TreeMap, entrySet goes
    // through selfRef, so both maps must be owned by a Ref.
    Ref<Set> mine = entrySet();
    Ref<Set> theirs = map->entrySet();
    return mine->opEquals(theirs.get());
}

// ==== ArrayList =========================================================================

ArrayList::ArrayList(int capacity) {
    // Capacity 0 is allowed. reserve only sets storage, so the list starts empty whatever the
    // capacity.
    if (capacity < 0) throw IllegalArgumentException("negative capacity");
    data.reserve(static_cast<size_t>(capacity));
}

ArrayList::ArrayList(const Ref<Collection>&) { QL_STOP(); }

void ArrayList::checkIndex(int index, int limit) const {
    // limit is size() for reads and size()+1 for insertion, where the end itself is a valid place.
    // On a list of 3, addAt accepts 0..3 and get accepts 0..2.
    if (index < 0 || index >= limit)
        throw IndexOutOfBoundsException("index " + std::to_string(index) + " outside a list of " +
                                        std::to_string(size()));
}

bool ArrayList::opEquals(const Object* other) const {
    // Only another ArrayList can be equal; a LinkedList with the same elements is not.
    auto* list = dynamic_cast<const ArrayList*>(other);
    if (!list || list->data.size() != data.size()) return false;
    for (size_t i = 0; i < data.size(); ++i) {
        // An element's equality may change either list: the sizes are asked
        // again, and the two elements are held while they are compared.
        if (i >= list->data.size()) return false;
        // This list's element decides equality, and matching nulls at the same index count as
        // equal.
        if (!sameOrEqual(Ref<Object>(data[i]), Ref<Object>(list->data[i]))) return false;
    }
    // Asked once more because the last comparison may have changed either size.
    return list->data.size() == data.size();
}

bool ArrayList::add(const Ref<Object>& o) {
    // Always true: duplicates and null are stored like any other element.
    data.push_back(o);
    return true;
}

bool ArrayList::addString(const std::string& text) { return add(boxed(text)); }
bool ArrayList::addAll(const Ref<Collection>&) { QL_STOP(); }
void ArrayList::clear() {
    // The elements go after the list is empty: an element's destructor is
    // outside code, which may use this list.
    ObjectArray gone;
    // After the swap, data is empty and gone holds the old elements until clear returns.
    gone.swap(data);
}

bool ArrayList::contains(const Ref<Object>& o) const {
    for (size_t i = 0; i < data.size(); ++i) {
        // Each element is held in a Ref while its equality runs, so a comparison that shrinks the
        // list cannot free it mid-call.
        if (sameOrEqual(o, Ref<Object>(data[i]))) return true;
    }
    return false;
}

bool ArrayList::containsAll(const Ref<Collection>&) const { QL_STOP(); }
bool ArrayList::isEmpty() const { return data.empty(); }
// The iterator keeps this list alive through selfRef, so calling iterator() on a list no Ref owns
// throws IllegalStateException.
Ref<Iterator> ArrayList::iterator() { return make<LocalIterator>(selfRef(this)); }

bool ArrayList::remove(const Ref<Object>& o) {
    int i = indexOf(o);
    if (i < 0) return false;
    // Qualified so a subclass override of removeAt is not reached from remove; removeAt's local
    // Ref releases the element on return.
    ArrayList::removeAt(i);  // the element goes once the list is whole again
    return true;
}

bool ArrayList::removeString(const std::string& text) { return remove(boxed(text)); }
bool ArrayList::removeAll(const Ref<Collection>&) { QL_STOP(); }
bool ArrayList::retainAll(const Ref<Collection>&) { QL_STOP(); }
int ArrayList::size() const { return static_cast<int>(data.size()); }
ObjectArray ArrayList::toArray() const { return data; }

ObjectArray ArrayList::toArrayInto(ObjectArray& a) const {
    // An array too small is left untouched and a fresh copy is returned. Otherwise a receives the
    // elements, and a copy of a is returned.
    if (a.size() < data.size()) return toArray();
    std::copy(data.begin(), data.end(), a.begin());
    // The slot right after the elements is set to null. For example, a of length 5 and 3 elements
    // gives [e0, e1, e2, null, a4].
    if (a.size() > data.size()) a[data.size()] = nullptr;
    return a;
}

void ArrayList::addAt(int index, const Ref<Object>& o) {
    // Passing size()+1 makes index == size() legal, which appends.
    checkIndex(index, size() + 1);
    data.insert(data.begin() + index, o);
}

bool ArrayList::addAllAt(int, const Ref<Collection>&) { QL_STOP(); }

Ref<Object> ArrayList::get(int index) const {
    checkIndex(index, size());
    return data[static_cast<size_t>(index)];
}

// The searches call the elements' equality, which may change this list: the
// element asked is held during the call and the size is asked again each turn.
int ArrayList::indexOf(const Ref<Object>& o) const {
    for (size_t i = 0; i < data.size(); ++i) {
        if (sameOrEqual(Ref<Object>(data[i]), o)) return static_cast<int>(i);
    }
    return -1;
}

int ArrayList::lastIndexOf(const Ref<Object>& o) const {
    // i-- > 0 counts down from size-1 to 0 without unsigned underflow; on an empty list the body
    // never runs.
    for (size_t i = data.size(); i-- > 0;) {
        // Skips indices that an earlier comparison pushed past a shrunken list.
        if (i >= data.size()) continue;
        if (sameOrEqual(Ref<Object>(data[i]), o)) return static_cast<int>(i);
    }
    return -1;
}

Ref<ListIterator> ArrayList::listIterator() { QL_STOP(); }
Ref<ListIterator> ArrayList::listIteratorAt(int) { QL_STOP(); }

Ref<Object> ArrayList::removeAt(int index) {
    checkIndex(index, size());
    // The element is moved out before erase, so the shift moves an empty slot and the element
    // lives on in the returned Ref.
    Ref<Object> removed = std::move(data[static_cast<size_t>(index)]);
    data.erase(data.begin() + index);
    return removed;
}

void ArrayList::removeRange(int, int) { QL_STOP(); }

Ref<Object> ArrayList::set(int index, const Ref<Object>& o) {
    checkIndex(index, size());
    // std::exchange stores o and returns the old element, which the caller then holds.
    return std::exchange(data[static_cast<size_t>(index)], o);
}

Ref<List> ArrayList::subList(int, int) { QL_STOP(); }
Ref<Object> ArrayList::clone() const { QL_STOP(); }
int ArrayList::forEach(const Visitor&) const { QL_STOP(); }

// size() is read on each call, so elements appended during iteration are also visited.
bool ArrayList::LocalIterator::hasNext() { return index < list->size(); }

Ref<Object> ArrayList::LocalIterator::next() {
    // index counts the elements already handed out; get bounds-checks it again.
    if (index >= list->size()) throw NoSuchElementException("no element after the end of the list");
    return list->get(index++);
}

void ArrayList::LocalIterator::remove() { QL_STOP(); }

// ==== Vector ============================================================================

std::string Vector::toString() const { QL_STOP(); }
uint32_t Vector::toHash() const { QL_STOP(); }
bool Vector::opEquals(const Object*) const { QL_STOP(); }

bool Vector::add(const Ref<Object>& o) {
    // Grows before the element would fill the buffer's last slot.
    if (elementCount + 1 >= capacity()) elementData.resize(elementData.size() + capacityIncrement);
    // With 10 slots, a count of 9 and an increment of 10, the buffer grows to 20 before the tenth
    // element is stored, so a slot past the count stays free.
    elementData[static_cast<size_t>(elementCount++)] = o;
    return true;
}

bool Vector::addString(const std::string& text) { return add(boxed(text)); }
bool Vector::addAll(const Ref<Collection>&) { QL_STOP(); }

void Vector::clear() {
    // The buffer keeps its length; its slots let go of their elements, which
    // go once the vector is empty (a destructor may use the vector).
    ObjectArray gone(std::make_move_iterator(elementData.begin()),
                     std::make_move_iterator(elementData.begin() + elementCount));
    // After this, size() is 0 while capacity() keeps the buffer length.
    elementCount = 0;
}

bool Vector::contains(const Ref<Object>&) const { QL_STOP(); }
bool Vector::containsAll(const Ref<Collection>&) const { QL_STOP(); }
bool Vector::isEmpty() const { return elementCount == 0; }
Ref<Iterator> Vector::iterator() { QL_STOP(); }
bool Vector::remove(const Ref<Object>&) { QL_STOP(); }
bool Vector::removeString(const std::string& text) { return remove(boxed(text)); }
bool Vector::removeAll(const Ref<Collection>&) { QL_STOP(); }
bool Vector::retainAll(const Ref<Collection>&) { QL_STOP(); }
int Vector::size() const { return elementCount; }

// Copies only the live part of the buffer, not the spare slots beyond elementCount.
ObjectArray Vector::toArray() const { return ObjectArray(elementData.begin(), elementData.begin() + elementCount); }

ObjectArray Vector::toArrayInto(ObjectArray&) const { QL_STOP(); }
void Vector::addAt(int, const Ref<Object>&) { QL_STOP(); }
bool Vector::addAllAt(int, const Ref<Collection>&) { QL_STOP(); }

Ref<Object> Vector::get(int index) const {
    // Checked against elementCount, not the buffer length, so spare slots are never readable.
    if (index < 0 || index >= elementCount) throw ArrayBoundsException("Array index out of bounds");
    return elementData[static_cast<size_t>(index)];
}

int Vector::indexOf(const Ref<Object>&) const { QL_STOP(); }
int Vector::lastIndexOf(const Ref<Object>&) const { QL_STOP(); }
Ref<ListIterator> Vector::listIterator() { QL_STOP(); }
Ref<ListIterator> Vector::listIteratorAt(int) { QL_STOP(); }
Ref<Object> Vector::removeAt(int) { QL_STOP(); }
void Vector::removeRange(int, int) { QL_STOP(); }
Ref<Object> Vector::set(int, const Ref<Object>&) { QL_STOP(); }
Ref<List> Vector::subList(int, int) { QL_STOP(); }
// add's boolean result is dropped; the element is always appended.
void Vector::addElement(const Ref<Object>& o) { add(o); }
int Vector::capacity() const { return static_cast<int>(elementData.size()); }
Ref<Object> Vector::clone() const { QL_STOP(); }
void Vector::copyInto(ObjectArray&) const { QL_STOP(); }
Ref<Object> Vector::elementAt(int index) const { return get(index); }
Ref<Enumeration> Vector::elements() { QL_STOP(); }
void Vector::ensureCapacity(int) { QL_STOP(); }
Ref<Object> Vector::firstElement() const { QL_STOP(); }
int Vector::indexOfFrom(const Ref<Object>&, int) const { QL_STOP(); }
void Vector::insertElementAt(const Ref<Object>&, int) { QL_STOP(); }
Ref<Object> Vector::lastElement() const { QL_STOP(); }
int Vector::lastIndexOfFrom(const Ref<Object>&, int) const { QL_STOP(); }
void Vector::removeAllElements() { QL_STOP(); }
bool Vector::removeElement(const Ref<Object>&) { QL_STOP(); }
void Vector::removeElementAt(int) { QL_STOP(); }
void Vector::setElementAt(const Ref<Object>&, int) { QL_STOP(); }
void Vector::setSize(int) { QL_STOP(); }
void Vector::trimToSize() { QL_STOP(); }
int Vector::forEach(const Visitor&) const { QL_STOP(); }

// ==== Stack: every operation stops =====================================================

std::string Stack::toString() const { QL_STOP(); }
uint32_t Stack::toHash() const { QL_STOP(); }
bool Stack::opEquals(const Object*) const { QL_STOP(); }
bool Stack::add(const Ref<Object>&) { QL_STOP(); }
bool Stack::addAll(const Ref<Collection>&) { QL_STOP(); }
void Stack::clear() { QL_STOP(); }
bool Stack::contains(const Ref<Object>&) const { QL_STOP(); }
bool Stack::containsAll(const Ref<Collection>&) const { QL_STOP(); }
bool Stack::isEmpty() const { QL_STOP(); }
Ref<Iterator> Stack::iterator() { QL_STOP(); }
bool Stack::remove(const Ref<Object>&) { QL_STOP(); }
bool Stack::removeAll(const Ref<Collection>&) { QL_STOP(); }
bool Stack::retainAll(const Ref<Collection>&) { QL_STOP(); }
int Stack::size() const { QL_STOP(); }
ObjectArray Stack::toArray() const { QL_STOP(); }
ObjectArray Stack::toArrayInto(ObjectArray&) const { QL_STOP(); }
void Stack::addAt(int, const Ref<Object>&) { QL_STOP(); }
bool Stack::addAllAt(int, const Ref<Collection>&) { QL_STOP(); }
Ref<Object> Stack::get(int) const { QL_STOP(); }
int Stack::indexOf(const Ref<Object>&) const { QL_STOP(); }
int Stack::lastIndexOf(const Ref<Object>&) const { QL_STOP(); }
Ref<ListIterator> Stack::listIterator() { QL_STOP(); }
Ref<ListIterator> Stack::listIteratorAt(int) { QL_STOP(); }
Ref<Object> Stack::removeAt(int) { QL_STOP(); }
void Stack::removeRange(int, int) { QL_STOP(); }
Ref<Object> Stack::set(int, const Ref<Object>&) { QL_STOP(); }
Ref<List> Stack::subList(int, int) { QL_STOP(); }
void Stack::addElement(const Ref<Object>&) { QL_STOP(); }
int Stack::capacity() const { QL_STOP(); }
Ref<Object> Stack::clone() const { QL_STOP(); }
void Stack::copyInto(ObjectArray&) const { QL_STOP(); }
Ref<Object> Stack::elementAt(int) const { QL_STOP(); }
Ref<Enumeration> Stack::elements() { QL_STOP(); }
void Stack::ensureCapacity(int) { QL_STOP(); }
Ref<Object> Stack::firstElement() const { QL_STOP(); }
int Stack::indexOfFrom(const Ref<Object>&, int) const { QL_STOP(); }
void Stack::insertElementAt(const Ref<Object>&, int) { QL_STOP(); }
Ref<Object> Stack::lastElement() const { QL_STOP(); }
int Stack::lastIndexOfFrom(const Ref<Object>&, int) const { QL_STOP(); }
void Stack::removeAllElements() { QL_STOP(); }
bool Stack::removeElement(const Ref<Object>&) { QL_STOP(); }
void Stack::removeElementAt(int) { QL_STOP(); }
void Stack::setElementAt(const Ref<Object>&, int) { QL_STOP(); }
void Stack::setSize(int) { QL_STOP(); }
void Stack::trimToSize() { QL_STOP(); }
int Stack::forEach(const Visitor&) const { QL_STOP(); }
bool Stack::empty() const { QL_STOP(); }
Ref<Object> Stack::peek() const { QL_STOP(); }
Ref<Object> Stack::pop() { QL_STOP(); }
Ref<Object> Stack::push(const Ref<Object>&) { QL_STOP(); }
int Stack::search(const Ref<Object>&) const { QL_STOP(); }

// ==== LinkedList ========================================================================

namespace {
// Every LinkedList index or empty-list error raises this base Exception rather than an index
// exception.
[[noreturn]] void outOfRange() { throw Exception("out of range"); }
}  // namespace

// Runs this class's own addAll: a subclass's overrides are not reachable
// from a constructor.
LinkedList::LinkedList(const Ref<Collection>& c) { LinkedList::addAll(c); }

std::string LinkedList::toString() const { QL_STOP(); }
uint32_t LinkedList::toHash() const { QL_STOP(); }
bool LinkedList::opEquals(const Object*) const { QL_STOP(); }

std::list<Ref<Object>>::const_iterator LinkedList::at(int index) const {
    // Valid indices are 0 to size()-1, so at() never returns end.
    if (index < 0 || index >= size()) outOfRange();
    // Walk from the nearer end.
    if (index <= size() / 2) return std::next(list.begin(), index);
    // Walks from the nearer end. In a list of 10, index 4 steps 4 from the front, and index 7
    // steps 3 back from end.
    return std::prev(list.end(), size() - index);
}

void LinkedList::addAt(int index, const Ref<Object>& o) {
    if (index < 0 || index > size()) outOfRange();
    // Inserting before end appends. at() rejects index == size(), so end is taken directly for
    // that case.
    auto pos = index == size() ? list.end() : at(index);
    list.insert(pos, o);
    ++changes;
}

bool LinkedList::add(const Ref<Object>& o) {
    list.push_back(o);
    ++changes;
    return true;
}

bool LinkedList::addString(const std::string& text) { return add(boxed(text)); }

bool LinkedList::addAll(const Ref<Collection>& c) {
    requireCollection(c.get());
    bool changed = false;
    // c is copied first, so addAll(itself) doubles the list: [a, b] becomes [a, b, a, b] instead
    // of growing forever.
    for (const Ref<Object>& e : elementsOf(*c)) {
        if (add(e)) changed = true;
    }
    return changed;
}

bool LinkedList::addAllAt(int, const Ref<Collection>&) { QL_STOP(); }
void LinkedList::addFirst(const Ref<Object>& o) {
    list.push_front(o);
    ++changes;
}

void LinkedList::addLast(const Ref<Object>& o) {
    list.push_back(o);
    ++changes;
}

void LinkedList::clear() {
    // The elements go after the list is empty: a destructor may use it.
    std::list<Ref<Object>> gone;
    gone.swap(list);
    // A clear counts as one change even on an empty list, so a running find notices it.
    ++changes;
}

// The position of the first element for which the argument's equality holds,
// or the end. The equality is outside code: the element asked is held during
// the call, and a change of the list meanwhile ends the search with
// IllegalStateException, since the position may be gone.
std::list<Ref<Object>>::const_iterator LinkedList::find(const Ref<Object>& o) const {
    const uint64_t expected = changes;
    for (auto it = list.begin(); it != list.end(); ++it) {
        Ref<Object> e = *it;
        bool equal = objectsEqual(o.get(), e.get());
        // Checked after the comparison and before the iterator is used or advanced.
        if (changes != expected) throw IllegalStateException("list changed while its elements were compared");
        if (equal) return it;
    }
    return list.end();
}

bool LinkedList::contains(const Ref<Object>& o) const { return find(o) != list.end(); }

bool LinkedList::containsString(const std::string& text) const { return contains(boxed(text)); }

bool LinkedList::containsAll(const Ref<Collection>& c) const { return containsEvery(*this, c); }

// at() raises the out-of-range Exception for a bad index before it is dereferenced.
Ref<Object> LinkedList::getAtIndex(int index) const { return *at(index); }
Ref<Object> LinkedList::get(int index) const { return getAtIndex(index); }

Ref<Object> LinkedList::getFirst() const {
    // An empty list throws rather than answering null, because null is a legal element.
    if (list.empty()) outOfRange();
    return list.front();
}

Ref<Object> LinkedList::getLast() const {
    if (list.empty()) outOfRange();
    return list.back();
}

int LinkedList::indexOf(const Ref<Object>&) const { QL_STOP(); }
bool LinkedList::isEmpty() const { return list.empty(); }
Ref<Iterator> LinkedList::iterator() { QL_STOP(); }
int LinkedList::lastIndexOf(const Ref<Object>&) const { QL_STOP(); }
Ref<ListIterator> LinkedList::listIterator() { QL_STOP(); }
Ref<ListIterator> LinkedList::listIteratorAt(int) { QL_STOP(); }
Ref<Object> LinkedList::removeAt(int) { QL_STOP(); }

bool LinkedList::remove(const Ref<Object>& o) {
    auto it = find(o);
    if (it == list.end()) return false;
    Ref<Object> gone = *it;  // goes once the list is whole again
    list.erase(it);
    ++changes;
    return true;
}

bool LinkedList::removeString(const std::string& text) { return remove(boxed(text)); }

bool LinkedList::removeAll(const Ref<Collection>& c) {
    requireCollection(c.get());
    bool changed = false;
    for (const Ref<Object>& e : elementsOf(*c)) {
        if (remove(e)) changed = true;
    }
    return changed;
}

bool LinkedList::retainAll(const Ref<Collection>&) { QL_STOP(); }
Ref<Object> LinkedList::set(int, const Ref<Object>&) { QL_STOP(); }
int LinkedList::size() const { return static_cast<int>(list.size()); }
Ref<List> LinkedList::subList(int, int) { QL_STOP(); }
ObjectArray LinkedList::toArray() const { return ObjectArray(list.begin(), list.end()); }

ObjectArray LinkedList::toArrayInto(ObjectArray& a) const {
    // An empty list answers an empty array whatever a holds.
    if (list.empty()) return {};
    // A too-small a is left untouched and a fresh copy is returned.
    if (a.size() < list.size()) return toArray();
    std::copy(list.begin(), list.end(), a.begin());
    // Only the prefix holding the elements is returned, with no null marker after it. a of length
    // 5 with 2 elements gives an array of 2.
    return ObjectArray(a.begin(), a.begin() + static_cast<ptrdiff_t>(list.size()));
}

int LinkedList::forEach(const Visitor&) const { QL_STOP(); }

// ==== HashSet ===========================================================================

HashSet::HashSet() { set.max_load_factor(0.75f); }
HashSet::HashSet(const Ref<Collection>&) { QL_STOP(); }

std::string HashSet::toString() const { QL_STOP(); }
uint32_t HashSet::toHash() const { QL_STOP(); }
bool HashSet::opEquals(const Object*) const { QL_STOP(); }

bool HashSet::add(const Ref<Object>& o) {
    // insert's second member says whether the element was new; a duplicate leaves the stored one
    // and counts no change.
    bool added = set.insert(o).second;
    if (added) ++changes;
    return added;
}

bool HashSet::addString(const std::string& text) { return add(boxed(text)); }
bool HashSet::addAll(const Ref<Collection>&) { QL_STOP(); }

// What a clear or a removal lets go goes after the container is whole again:
// an element's destructor is outside code, which may use the collection.
void HashSet::clear() {
    decltype(set) gone;
    // swap also exchanges the load factor, so setting it on gone first keeps 0.75 on the cleared
    // set; otherwise the standard default of 1.0 would take over.
    gone.max_load_factor(set.max_load_factor());
    gone.swap(set);
    ++changes;
}

// Lookup uses the container's own hashing and key equality, not sameOrEqual.
bool HashSet::contains(const Ref<Object>& o) const { return set.find(o) != set.end(); }
bool HashSet::containsString(const std::string& text) const { return contains(boxed(text)); }
bool HashSet::containsAll(const Ref<Collection>&) const { QL_STOP(); }
bool HashSet::isEmpty() const { return set.empty(); }
Ref<Iterator> HashSet::iterator() { return make<LocalIterator>(selfRef(this)); }

bool HashSet::remove(const Ref<Object>& o) {
    auto it = set.find(o);
    if (it == set.end()) return false;
    // The node handle holds the element until remove returns, after changes is raised.
    auto gone = set.extract(it);
    ++changes;
    return true;
}

bool HashSet::removeString(const std::string& text) { return remove(boxed(text)); }
bool HashSet::removeAll(const Ref<Collection>&) { QL_STOP(); }
bool HashSet::retainAll(const Ref<Collection>&) { QL_STOP(); }
int HashSet::size() const { return static_cast<int>(set.size()); }
ObjectArray HashSet::toArray() const { QL_STOP(); }
ObjectArray HashSet::toArrayInto(ObjectArray&) const { QL_STOP(); }

int HashSet::forEach(const Visitor& visitor) const {
    // Elements come in bucket order, which can differ from insertion order and change after a
    // rehash.
    return walk(set, changes, [&](const Ref<Object>& e) { return visitElement(visitor, e); });
}

HashSet::LocalIterator::LocalIterator(Ref<HashSet> s) : set(std::move(s)) {}

// hasNext does the stepping and next only returns what it found. Each call moves on one element,
// so call it exactly once before each next; a second call without next skips one.
bool HashSet::LocalIterator::hasNext() {
    auto& elements = set->set;
    if (!started) {
        pos = elements.begin();
        started = true;
    } else if (expected != set->changes) {
        // The set changed behind this iterator: its position may be gone.
        // Go on after the remembered element when it is still there.
        pos = current ? elements.find(current) : elements.end();
        if (pos != elements.end()) ++pos;
    } else if (advanced) {
        advanced = false;
    } else if (pos != elements.end()) {
        ++pos;
    }
    // Brought up to date on every call, so only changes made after this call trigger the re-find
    // above.
    expected = set->changes;
    removable = false;
    if (pos == elements.end()) return false;
    current = *pos;
    removable = true;
    return true;
}

// Answers the element found by the last hasNext; after the end it keeps answering the last element
// found.
Ref<Object> HashSet::LocalIterator::next() { return current; }

void HashSet::LocalIterator::remove() {
    // removable is true only right after a hasNext that found an element, so a second remove in a
    // row throws.
    if (!removable) throw IllegalStateException("no element to remove: call hasNext first");
    auto& elements = set->set;
    // After a change behind this iterator its position may be gone; the
    // element it fetched is looked up again (it may be gone too).
    if (expected != set->changes) pos = elements.find(current);
    // Declared before the branch, so the removed element is released only when remove returns,
    // after pos and the counters are updated.
    decltype(elements.extract(pos)) gone;
    if (pos != elements.end()) {
        // pos steps off the node before extract invalidates it; advanced then keeps the next
        // hasNext from stepping again.
        auto at = pos++;
        gone = elements.extract(at);
        ++set->changes;
    }
    expected = set->changes;
    advanced = true;
    removable = false;
}

// ==== TreeSet ===========================================================================

bool TreeSet::add(const Ref<Object>& o) {
    bool added = set.insert(o).second;
    if (added) ++changes;
    return added;
}

bool TreeSet::addString(const std::string& text) { return add(boxed(text)); }

bool TreeSet::addAll(const Ref<Collection>& c) {
    requireCollection(c.get());
    // Answers true even when nothing was added, for example when every element of c is already
    // present.
    for (const Ref<Object>& e : elementsOf(*c)) add(e);
    return true;
}

void TreeSet::clear() {
    decltype(set) gone;
    gone.swap(set);
    ++changes;
}

bool TreeSet::contains(const Ref<Object>& o) const { return set.find(o) != set.end(); }
bool TreeSet::containsString(const std::string& text) const { return contains(boxed(text)); }

bool TreeSet::containsAll(const Ref<Collection>& c) const { return containsEvery(*this, c); }

bool TreeSet::isEmpty() const { QL_STOP(); }
Ref<Iterator> TreeSet::iterator() { QL_STOP(); }

bool TreeSet::remove(const Ref<Object>& o) {
    // Extract by key finds and unlinks in one step. An empty handle means there was no such
    // element; otherwise the element goes when gone leaves scope.
    auto gone = set.extract(o);
    if (gone.empty()) return false;
    ++changes;
    return true;
}

bool TreeSet::removeString(const std::string& text) { return remove(boxed(text)); }
bool TreeSet::removeAll(const Ref<Collection>&) { QL_STOP(); }
bool TreeSet::retainAll(const Ref<Collection>&) { QL_STOP(); }
int TreeSet::size() const { QL_STOP(); }
ObjectArray TreeSet::toArray() const { QL_STOP(); }
ObjectArray TreeSet::toArrayInto(ObjectArray&) const { QL_STOP(); }

int TreeSet::forEach(const Visitor& visitor) const {
    return walk(set, changes, [&](const Ref<Object>& e) { return visitElement(visitor, e); });
}

Ref<Object> TreeSet::comparator() const { QL_STOP(); }
Ref<Object> TreeSet::first() const { QL_STOP(); }
Ref<SortedSet> TreeSet::headSet(const Ref<Object>&) { QL_STOP(); }
Ref<Object> TreeSet::last() const { QL_STOP(); }
Ref<SortedSet> TreeSet::subSet(const Ref<Object>&, const Ref<Object>&) { QL_STOP(); }
Ref<SortedSet> TreeSet::tailSet(const Ref<Object>&) { QL_STOP(); }

// ==== MapEntry ==========================================================================

// An entry reads and writes through its map: one made without a map has
// nothing to read, which is the null-argument error of the collections.
Map& MapEntry::owner() const {
    if (!map) throw kit::kithelper::NullPointerException("");
    return *map;
}

// The key is looked up again on each call, so the value tracks the map and reads null once the key
// is removed.
Ref<Object> MapEntry::getValue() const { return owner().get(key); }
// Returns the map's previous value for the key, as put does; the entry itself stores no value.
Ref<Object> MapEntry::setValue(const Ref<Object>& value) { return owner().put(key, value); }

uint32_t MapEntry::toHash() const {
    Ref<Object> value = getValue();
    // XOR of the key and value hashes, a null counting 0. Hashes 6 and 3 give 5.
    return (key ? key->toHash() : 0) ^ (value ? value->toHash() : 0);
}

bool MapEntry::opEquals(const Object* other) const {
    auto* entry = dynamic_cast<const MapEntry*>(other);
    if (!entry) return false;
    // The keys are compared directly, while both values are read again through their maps.
    return sameOrEqual(key, entry->key) && sameOrEqual(getValue(), entry->getValue());
}

// ==== HashMap ===========================================================================

HashMap::HashMap() { map.max_load_factor(0.75f); }
// The capacity argument is not used; the map starts like the default one, with a 0.75 load factor.
HashMap::HashMap(int) : HashMap() {}

bool HashMap::opEquals(const Object* other) const {
    auto* that = dynamic_cast<const HashMap*>(other);
    // Only another HashMap of the same size can be equal; each key is then looked up in the other
    // map.
    if (!that || that->size() != size()) return false;
    for (const auto& [key, value] : map) {
        Ref<Object> theirs = that->get(key);
        // A null from get means a missing key only if containsKey also says no, so a key held with
        // a null value still matches.
        if (!theirs && !that->containsKey(key)) return false;
        if (!objectsEqual(value.get(), theirs.get())) return false;
    }
    return true;
}

uint32_t HashMap::toHash() const { return Object::toHash(); }

void HashMap::clear() {
    decltype(map) gone;
    gone.max_load_factor(map.max_load_factor());
    gone.swap(map);
    ++changes;
}

bool HashMap::containsKey(const Ref<Object>& key) const { return map.find(key) != map.end(); }
bool HashMap::containsKeyString(const std::string& key) const { return containsKey(boxed(key)); }

bool HashMap::containsValue(const Ref<Object>& value) const {
    for (const auto& pair : map) {
        // A scan of every value, since values are not indexed; the argument is passed first to
        // objectsEqual.
        if (objectsEqual(value.get(), pair.second.get())) return true;
    }
    return false;
}

// Entries hold this map, so entrySet throws IllegalStateException on a map no Ref owns.
Ref<Set> HashMap::entrySet() const { return entriesOf<HashSet>(map, selfRef(this)); }

Ref<Object> HashMap::get(const Ref<Object>& key) const { return valueOf(map, key); }

Ref<Object> HashMap::getString(const std::string& key) const { return get(boxed(key)); }
bool HashMap::isEmpty() const { return map.empty(); }

Ref<Set> HashMap::keySet() const { return keysOf<HashSet>(map); }

Ref<Object> HashMap::put(const Ref<Object>& key, const Ref<Object>& value) {
    return putValue(map, changes, key, value,
                    [&](const Ref<Object>& stored) { return objectsEqual(value.get(), stored.get()); });
}

Ref<Object> HashMap::putStringKey(const std::string& key, const Ref<Object>& value) { return put(boxed(key), value); }
Ref<Object> HashMap::putStringValue(const Ref<Object>& key, const std::string& value) { return put(key, boxed(value)); }
Ref<Object> HashMap::putStrings(const std::string& key, const std::string& value) {
    return put(boxed(key), boxed(value));
}

void HashMap::putAll(const Ref<Map>& t) {
    requireCollection(t.get());
    // Straight into the container, not through put.
    for (auto& [k, v] : pairsOf(*t)) {
        // insert_or_assign answers true only for a new key, so a replaced value counts no change.
        // Unlike put, an equal stored value object is still replaced.
        if (map.insert_or_assign(k, v).second) ++changes;
    }
}

Ref<Object> HashMap::remove(const Ref<Object>& key) { return removeKey(map, changes, key); }

Ref<Object> HashMap::removeString(const std::string& key) { return remove(boxed(key)); }
int HashMap::size() const { return static_cast<int>(map.size()); }

Ref<Collection> HashMap::values() const { return valuesOf(map); }
int HashMap::forEachValue(const Visitor& visitor) const { return walkValues(map, changes, visitor); }
int HashMap::forEachEntry(const EntryVisitor& visitor) const { return walkEntries(map, changes, visitor); }

IdentityHashMap::IdentityHashMap() { QL_STOP(); }
LinkedHashMap::LinkedHashMap() { QL_STOP(); }

// ==== TreeMap ===========================================================================

uint32_t TreeMap::toHash() const {
    // The sum of the entries' hashes, each as MapEntry.toHash computes it:
    // through get, so any entry ends the process.
    uint32_t h = 0;
    for (const auto& pair : map) {
        Ref<Object> value = get(pair.first);
        h += (pair.first ? pair.first->toHash() : 0) ^ (value ? value->toHash() : 0);
    }
    return h;
}

bool TreeMap::opEquals(const Object* other) const {
    auto* that = dynamic_cast<const TreeMap*>(other);
    if (!that || that->size() != size()) return false;
    for (const auto& [key, value] : map) {
        // The lookup runs in the other map's container, so its key order decides which key
        // matches.
        auto it = that->map.find(key);
        if (it == that->map.end() || !objectsEqual(value.get(), it->second.get())) return false;
    }
    return true;
}

void TreeMap::clear() {
    decltype(map) gone;
    gone.swap(map);
    ++changes;
}

Ref<Object> TreeMap::comparator() const { QL_STOP(); }
bool TreeMap::containsKey(const Ref<Object>& key) const { return map.find(key) != map.end(); }
bool TreeMap::containsKeyString(const std::string& key) const { return containsKey(boxed(key)); }

bool TreeMap::containsValue(const Ref<Object>& value) const {
    for (const auto& pair : map) {
        if (objectsEqual(pair.second.get(), value.get())) return true;
    }
    return false;
}

Ref<Set> TreeMap::entrySet() const { return entriesOf<TreeSet>(map, selfRef(this)); }

Ref<Object> TreeMap::firstKey() const {
    // firstKey and lastKey read the ends of the ordered container, so an empty map throws rather
    // than answering null.
    if (map.empty()) throw NoSuchElementException("TreeMap.firstKey");
    return map.begin()->first;
}

Ref<Object> TreeMap::get(const Ref<Object>&) const { QL_STOP(); }

Ref<Object> TreeMap::getString(const std::string& key) const { return get(boxed(key)); }
Ref<SortedMap> TreeMap::headMap(const Ref<Object>&) { QL_STOP(); }
bool TreeMap::isEmpty() const { return map.empty(); }

Ref<Set> TreeMap::keySet() const { return keysOf<TreeSet>(map); }

Ref<Object> TreeMap::lastKey() const {
    if (map.empty()) throw NoSuchElementException("TreeMap.lastKey");
    return map.rbegin()->first;
}

Ref<Object> TreeMap::put(const Ref<Object>& key, const Ref<Object>& value) {
    return putValue(map, changes, key, value,
                    [&](const Ref<Object>& stored) { return objectsEqual(stored.get(), value.get()); });
}

Ref<Object> TreeMap::putStringKey(const std::string& key, const Ref<Object>& value) { return put(boxed(key), value); }
Ref<Object> TreeMap::putStringValue(const Ref<Object>& key, const std::string& value) { return put(key, boxed(value)); }
Ref<Object> TreeMap::putStrings(const std::string& key, const std::string& value) {
    return put(boxed(key), boxed(value));
}

void TreeMap::putAll(const Ref<Map>& t) {
    requireCollection(t.get());
    // Goes through put, unlike HashMap::putAll: an equal stored value stays, and each new key
    // raises changes.
    for (auto& [k, v] : pairsOf(*t)) put(k, v);
}

Ref<Object> TreeMap::remove(const Ref<Object>& key) { return removeKey(map, changes, key); }

Ref<Object> TreeMap::removeString(const std::string& key) { return remove(boxed(key)); }
int TreeMap::size() const { return static_cast<int>(map.size()); }
Ref<SortedMap> TreeMap::subMap(const Ref<Object>&, const Ref<Object>&) { QL_STOP(); }
Ref<SortedMap> TreeMap::tailMap(const Ref<Object>&) { QL_STOP(); }

Ref<Collection> TreeMap::values() const { return valuesOf(map); }
int TreeMap::forEachValue(const Visitor& visitor) const { return walkValues(map, changes, visitor); }
int TreeMap::forEachEntry(const EntryVisitor& visitor) const { return walkEntries(map, changes, visitor); }

// ==== Dictionary and Hashtable ==========================================================

Ref<Object> Dictionary::getString(const std::string& key) const { return get(boxed(key)); }
// The string forms box their arguments and call the virtual put, get and remove, so a subclass's
// locking applies to them too.
Ref<Object> Dictionary::putStringKey(const std::string& key, const Ref<Object>& value) {
    return put(boxed(key), value);
}
Ref<Object> Dictionary::putStringValue(const Ref<Object>& key, const std::string& value) {
    return put(key, boxed(value));
}
Ref<Object> Dictionary::putStrings(const std::string& key, const std::string& value) {
    return put(boxed(key), boxed(value));
}
Ref<Object> Dictionary::removeString(const std::string& key) { return remove(boxed(key)); }

// Key equality for the table: the same pointer, which covers null with null, or otherwise opCmp
// answering 0. Keys that order as neither smaller nor larger are one key, whatever opEquals says.
bool Hashtable::SameKey::operator()(const Ref<Object>& a, const Ref<Object>& b) const {
    if (a.get() == b.get()) return true;
    if (!a || !b) return false;
    return a->opCmp(b.get()) == 0;
}

uint32_t Hashtable::toHash() const { QL_STOP(); }
bool Hashtable::opEquals(const Object*) const { QL_STOP(); }

Ref<Enumeration> Hashtable::snapshot(bool wantKeys) {
    // Copied under the lock: reading the table while another thread changes
    // it could meet a half-rehashed bucket array.
    ObjectArray items;
    {
        std::lock_guard<std::recursive_mutex> g(lock);
        items.reserve(map.size());
        for (const auto& pair : map) items.push_back(wantKeys ? pair.first : pair.second);
    }
    // The enumeration walks its own copy, so later changes to the table neither show in it nor
    // disturb it.
    auto e = make<ObjectEnumeration>(std::move(items));
    // table keeps the Hashtable alive while the enumeration lives, and selfRef makes this throw
    // for a table no Ref owns.
    e->table = selfRef(this);
    return e;
}

Ref<Enumeration> Hashtable::elements() { return snapshot(false); }
Ref<Enumeration> Hashtable::keys() { return snapshot(true); }

Ref<Object> Hashtable::get(const Ref<Object>& key) const {
    std::lock_guard<std::recursive_mutex> g(lock);
    return valueOf(map, key);
}

Ref<Object> Hashtable::getString(const std::string& key) const { return Dictionary::getString(key); }

bool Hashtable::isEmpty() const {
    std::lock_guard<std::recursive_mutex> g(lock);
    return map.empty();
}

Ref<Object> Hashtable::put(const Ref<Object>& key, const Ref<Object>& value) {
    std::lock_guard<std::recursive_mutex> g(lock);
    // A new key answers null. An existing key always takes the new value object and returns the
    // old one, with no equality check.
    auto [it, inserted] = map.try_emplace(key, value);
    if (inserted) return nullptr;
    return std::exchange(it->second, value);
}

Ref<Object> Hashtable::putStringKey(const std::string& key, const Ref<Object>& value) {
    return Dictionary::putStringKey(key, value);
}
Ref<Object> Hashtable::putStringValue(const Ref<Object>& key, const std::string& value) {
    return Dictionary::putStringValue(key, value);
}
Ref<Object> Hashtable::putStrings(const std::string& key, const std::string& value) {
    return Dictionary::putStrings(key, value);
}

Ref<Object> Hashtable::remove(const Ref<Object>&) { QL_STOP(); }
Ref<Object> Hashtable::removeString(const std::string& key) { return Dictionary::removeString(key); }

int Hashtable::size() const {
    std::lock_guard<std::recursive_mutex> g(lock);
    return static_cast<int>(map.size());
}

void Hashtable::clear() {
    // Let go after the lock: a key's or value's destructor is outside code,
    // which may wait for a thread that uses this table.
    decltype(map) gone;
    // Locals are destroyed in reverse order, so g unlocks before gone frees the old contents.
    std::lock_guard<std::recursive_mutex> g(lock);
    gone.swap(map);
}

bool Hashtable::containsKey(const Ref<Object>& key) const {
    std::lock_guard<std::recursive_mutex> g(lock);
    return map.find(key) != map.end();
}

bool Hashtable::containsKeyString(const std::string& key) const {
    std::lock_guard<std::recursive_mutex> g(lock);
    // containsKey takes the same lock again on this thread, which the recursive_mutex allows.
    return containsKey(boxed(key));
}

bool Hashtable::containsValue(const Ref<Object>& value) const {
    std::lock_guard<std::recursive_mutex> g(lock);
    for (const auto& pair : map) {
        if (objectsEqual(pair.second.get(), value.get())) return true;
    }
    return false;
}

Ref<Set> Hashtable::entrySet() const { QL_STOP(); }
Ref<Set> Hashtable::keySet() const { QL_STOP(); }
void Hashtable::putAll(const Ref<Map>&) { QL_STOP(); }
Ref<Collection> Hashtable::values() const { QL_STOP(); }
int Hashtable::forEachValue(const Visitor&) const { QL_STOP(); }
int Hashtable::forEachEntry(const EntryVisitor&) const { QL_STOP(); }

// index counts the items already handed out from the snapshot, never past its size.
bool Hashtable::ObjectEnumeration::hasMoreElements() { return index < static_cast<int>(array.size()); }

Ref<Object> Hashtable::ObjectEnumeration::nextElement() {
    if (!hasMoreElements()) throw NoSuchElementException("no element after the end of the enumeration");
    return array[static_cast<size_t>(index++)];
}

// ==== Collections and Arrays ============================================================

Ref<List> Collections::getEmptyList() {
    // Built once on first use; every call returns the same list object.
    static const Ref<List> shared = make<ArrayList>(0);
    return shared;
}

Ref<Map> Collections::getEmptyMap() {
    // The shared empty map is a TreeMap, built once and returned to every caller.
    static const Ref<Map> shared = make<TreeMap>();
    return shared;
}

Ref<Set> Collections::getEmptySet() {
    // The shared empty set is a TreeSet, built the same way.
    static const Ref<Set> shared = make<TreeSet>();
    return shared;
}

Ref<Set> Collections::makeUnmodifiableSet(const Ref<Set>&) { QL_STOP(); }

Ref<List> Arrays::toList(const ObjectArray& array) {
    // An empty array answers the shared empty list, not a new one; a non-empty array gets a fresh
    // ArrayList sized to it.
    if (array.empty()) return Collections::getEmptyList();
    auto list = make<ArrayList>(static_cast<int>(array.size()));
    for (const Ref<Object>& e : array) list->add(e);
    return list;
}

}  // namespace kitx::kitxhelper

#undef QL_STOP  // local to this source, also where the build compiles several as one
