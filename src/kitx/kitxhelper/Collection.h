// Lists, sets and maps of objects.
//
// One family of collections for the toolkit, the viewers and the framework:
// the interfaces (Iterator, Enumeration, Collection, List, Set, SortedSet,
// Map, SortedMap), the abstract bases, the lists (ArrayList, LinkedList,
// Vector, Stack), the maps (HashMap, TreeMap, Hashtable), the sets (HashSet,
// TreeSet) and the static helpers Collections and Arrays.
//
// Every concrete class is a thin layer over a standard container holding
// Ref<Object>. The collections call three operations of their elements:
//
//   - equality: opEquals. Which side is asked is part of each operation's
//     contract ("the argument's equality" asks the argument about the stored
//     element; "the stored element's equality" asks the other way round),
//     because a class may define an equality that is not symmetric;
//   - hashing (hash containers): toHash, and 0 for null;
//   - ordering (sorted containers): null first, then opCmp.
//
// Walks (forEach, forEachValue, forEachEntry) take a visitor that returns 0
// to go on; any other value ends the walk, which returns that value. A
// visitor must not add or remove elements of the collection it walks: the
// walk then stops with IllegalStateException instead of reading freed nodes.
// The same holds for an element's equality that changes a LinkedList during
// its search; the array list's searches go on over what is left instead.
// What a clear or a removal lets go is released once the collection is
// whole again, so an element's destructor may use the collection.
//
// Many declared operations are not implemented in this system. Calling one
// ends the process through utils::exitNotImplemented; the declarations below
// mark them "stop".
//
// Every text variant of an operation (addString, containsString, getString,
// putStrings, ...) boxes its text with utils::boxString and calls the object
// variant through the virtual call, so a subclass that overrides the object
// variant changes the text variant too.
//
// Collections hand out references to themselves (iterators, map entries), so
// they must be made with make<>; asking a collection that no Ref owns for one
// raises IllegalStateException.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kit/kithelper/Object.h"
#include "kit/kithelper/exceptions.h"

namespace kitx::kitxhelper {

using kit::kithelper::Exception;
using kit::kithelper::make;
using kit::kithelper::Object;
using kit::kithelper::ObjectEqual;
using kit::kithelper::ObjectHash;
using kit::kithelper::ObjectLess;
using kit::kithelper::Ref;

using ObjectArray = std::vector<Ref<Object>>;

// Returns 0 to go on with the walk, anything else to end it with that value.
using Visitor = std::function<int(const Ref<Object>& element)>;
using EntryVisitor = std::function<int(const Ref<Object>& key, const Ref<Object>& value)>;

// An iterator or enumeration was asked for an element past the end, or a
// sorted map for the first or last key of nothing.
class NoSuchElementException : public Exception {
    QL_EXCEPTION(NoSuchElementException, Exception)
};

// An index outside a Vector's elements.
class ArrayBoundsException : public Exception {
    QL_EXCEPTION(ArrayBoundsException, Exception)
};

// ---- Interfaces -------------------------------------------------------------
//
// Interfaces derive virtually from Object so that a Ref<List> or Ref<Map> can
// hold any implementation, and an implementation has one Object however many
// interfaces it has. (A virtual base cannot be cast down statically, so watch
// a collection through WeakRef<Object> and cast<> the locked reference.)

class Iterator : public virtual Object {
public:
    virtual bool hasNext() = 0;
    virtual Ref<Object> next() = 0;
    virtual void remove() = 0;
};

// Nothing implements it; every operation that would return one is a stop.
class ListIterator : public Iterator {};

class Enumeration : public virtual Object {
public:
    virtual bool hasMoreElements() = 0;
    virtual Ref<Object> nextElement() = 0;
};

class Collection : public virtual Object {
public:
    virtual bool add(const Ref<Object>& o) = 0;
    virtual bool addString(const std::string& text) = 0;
    virtual bool addAll(const Ref<Collection>& c) = 0;
    virtual void clear() = 0;
    virtual bool contains(const Ref<Object>& o) const = 0;
    virtual bool containsAll(const Ref<Collection>& c) const = 0;
    virtual bool isEmpty() const = 0;
    virtual Ref<Iterator> iterator() = 0;
    virtual bool remove(const Ref<Object>& o) = 0;
    virtual bool removeString(const std::string& text) = 0;
    virtual bool removeAll(const Ref<Collection>& c) = 0;
    virtual bool retainAll(const Ref<Collection>& c) = 0;
    virtual int size() const = 0;
    // A new array of the elements.
    virtual ObjectArray toArray() const = 0;
    // Fills `a` when it is long enough; see each class for the details.
    virtual ObjectArray toArrayInto(ObjectArray& a) const = 0;
    virtual int forEach(const Visitor& visitor) const = 0;
};

class List : public virtual Collection {
public:
    virtual void addAt(int index, const Ref<Object>& o) = 0;
    virtual bool addAllAt(int index, const Ref<Collection>& c) = 0;
    virtual bool containsString(const std::string& text) const = 0;
    virtual Ref<Object> get(int index) const = 0;
    virtual int indexOf(const Ref<Object>& o) const = 0;
    virtual int lastIndexOf(const Ref<Object>& o) const = 0;
    virtual Ref<ListIterator> listIterator() = 0;
    virtual Ref<ListIterator> listIteratorAt(int index) = 0;
    virtual Ref<Object> removeAt(int index) = 0;
    // Stores o at index; returns the element it replaced.
    virtual Ref<Object> set(int index, const Ref<Object>& o) = 0;
    virtual Ref<List> subList(int fromIndex, int toIndex) = 0;
};

class Set : public virtual Collection {
public:
    virtual bool containsString(const std::string& text) const = 0;
};

class SortedSet : public virtual Set {
public:
    virtual Ref<Object> comparator() const = 0;
    virtual Ref<Object> first() const = 0;
    virtual Ref<SortedSet> headSet(const Ref<Object>& toElement) = 0;
    virtual Ref<Object> last() const = 0;
    virtual Ref<SortedSet> subSet(const Ref<Object>& fromElement, const Ref<Object>& toElement) = 0;
    virtual Ref<SortedSet> tailSet(const Ref<Object>& fromElement) = 0;
};

class Map : public virtual Object {
public:
    // One key/value pair of a map.
    class Entry : public virtual Object {
    public:
        virtual Ref<Object> getKey() const = 0;
        virtual Ref<Object> getValue() const = 0;
        // Returns the previous value.
        virtual Ref<Object> setValue(const Ref<Object>& value) = 0;
    };

    virtual void clear() = 0;
    virtual bool containsKey(const Ref<Object>& key) const = 0;
    virtual bool containsKeyString(const std::string& key) const = 0;
    virtual bool containsValue(const Ref<Object>& value) const = 0;
    // A new set of Map::Entry.
    virtual Ref<Set> entrySet() const = 0;
    // The value under key, or null.
    virtual Ref<Object> get(const Ref<Object>& key) const = 0;
    virtual Ref<Object> getString(const std::string& key) const = 0;
    virtual bool isEmpty() const = 0;
    virtual Ref<Set> keySet() const = 0;
    // Each put returns the previous value under the key, or null.
    virtual Ref<Object> put(const Ref<Object>& key, const Ref<Object>& value) = 0;
    virtual Ref<Object> putStringKey(const std::string& key, const Ref<Object>& value) = 0;
    virtual Ref<Object> putStringValue(const Ref<Object>& key, const std::string& value) = 0;
    virtual Ref<Object> putStrings(const std::string& key, const std::string& value) = 0;
    virtual void putAll(const Ref<Map>& t) = 0;
    // Returns the removed value, or null when nothing was removed.
    virtual Ref<Object> remove(const Ref<Object>& key) = 0;
    virtual Ref<Object> removeString(const std::string& key) = 0;
    virtual int size() const = 0;
    virtual Ref<Collection> values() const = 0;
    virtual int forEachValue(const Visitor& visitor) const = 0;
    virtual int forEachEntry(const EntryVisitor& visitor) const = 0;
};

class SortedMap : public virtual Map {
public:
    virtual Ref<Object> comparator() const = 0;
    virtual Ref<Object> firstKey() const = 0;
    virtual Ref<SortedMap> headMap(const Ref<Object>& toKey) = 0;
    virtual Ref<Object> lastKey() const = 0;
    virtual Ref<SortedMap> subMap(const Ref<Object>& fromKey, const Ref<Object>& toKey) = 0;
    virtual Ref<SortedMap> tailMap(const Ref<Object>& fromKey) = 0;
};

// ---- Abstract bases ------------------------------------------------------------

class AbstractCollection : public virtual Collection {
public:
    std::string toString() const override;  // stop
    uint32_t toHash() const override;  // stop
    bool opEquals(const Object* other) const override;  // stop

    bool add(const Ref<Object>& o) override;  // stop
    bool addAll(const Ref<Collection>& c) override;  // stop
    void clear() override;  // stop
    bool contains(const Ref<Object>& o) const override;  // stop
    // True when this collection contains every element of c (true for an
    // empty c). A null c raises NullPointerException.
    bool containsAll(const Ref<Collection>& c) const override;
    bool isEmpty() const override;  // stop
    bool remove(const Ref<Object>& o) override;  // stop
    bool removeString(const std::string& text) override;
    // Removes every element of c through remove, whatever the earlier calls
    // answered; true when any of them removed something. c may be this
    // collection. A null c raises NullPointerException.
    bool removeAll(const Ref<Collection>& c) override;
    bool retainAll(const Ref<Collection>& c) override;  // stop
    ObjectArray toArray() const override;  // stop
    ObjectArray toArrayInto(ObjectArray& a) const override;  // stop
};

// Leaves every operation to the set class except the text form, the hash and
// the equality (stops) and removeAll.
class AbstractSet : public AbstractCollection, public virtual Set {
public:
    uint32_t toHash() const override;  // stop
    bool opEquals(const Object* other) const override;  // stop

    bool add(const Ref<Object>& o) override = 0;
    bool addAll(const Ref<Collection>& c) override = 0;
    void clear() override = 0;
    bool contains(const Ref<Object>& o) const override = 0;
    bool containsAll(const Ref<Collection>& c) const override = 0;
    bool isEmpty() const override = 0;
    Ref<Iterator> iterator() override = 0;
    bool remove(const Ref<Object>& o) override = 0;
    bool removeString(const std::string& text) override = 0;
    bool retainAll(const Ref<Collection>& c) override = 0;
    int size() const override = 0;
    ObjectArray toArray() const override = 0;
    ObjectArray toArrayInto(ObjectArray& a) const override = 0;
};

// Leaves every operation to the list class except the text form (a stop),
// the hash and containsString.
class AbstractList : public AbstractCollection, public virtual List {
public:
    // h = 31 * h + hash of each element (0 for null), starting at 1.
    uint32_t toHash() const override;
    bool opEquals(const Object* other) const override = 0;

    bool add(const Ref<Object>& o) override = 0;
    bool addAll(const Ref<Collection>& c) override = 0;
    void clear() override = 0;
    bool contains(const Ref<Object>& o) const override = 0;
    bool containsAll(const Ref<Collection>& c) const override = 0;
    bool isEmpty() const override = 0;
    Ref<Iterator> iterator() override = 0;
    bool remove(const Ref<Object>& o) override = 0;
    bool removeString(const std::string& text) override = 0;
    bool removeAll(const Ref<Collection>& c) override = 0;
    bool retainAll(const Ref<Collection>& c) override = 0;
    int size() const override = 0;
    ObjectArray toArray() const override = 0;
    ObjectArray toArrayInto(ObjectArray& a) const override = 0;

    bool containsString(const std::string& text) const override;
    virtual void removeRange(int fromIndex, int toIndex) = 0;
};

// No instance can exist: its constructor is a stop.
class AbstractMap : public virtual Map {
public:
    std::string toString() const override;  // stop
    uint32_t toHash() const override;  // stop
    // False unless other is a Map; then whether the two entry sets are equal.
    bool opEquals(const Object* other) const override;

    void clear() override;  // stop
    virtual Ref<Object> clone() const;  // stop
    bool containsKey(const Ref<Object>& key) const override;  // stop
    bool containsValue(const Ref<Object>& value) const override;  // stop
    Ref<Set> entrySet() const override = 0;
    Ref<Object> get(const Ref<Object>& key) const override;  // stop
    bool isEmpty() const override;  // stop
    Ref<Set> keySet() const override;  // stop
    Ref<Object> put(const Ref<Object>& key, const Ref<Object>& value) override;  // stop
    void putAll(const Ref<Map>& t) override;  // stop
    Ref<Object> remove(const Ref<Object>& key) override;  // stop
    int size() const override;  // stop
    Ref<Collection> values() const override;  // stop

protected:
    AbstractMap();  // stop
};

// ---- Lists -------------------------------------------------------------------

// The list of the whole system, over a growable array. Indexes are checked:
// an index outside the list raises IndexOutOfBoundsException.
class ArrayList : public AbstractList {
public:
    ArrayList() = default;
    // Room reserved for `capacity` elements; the list is empty. A negative
    // capacity raises IllegalArgumentException.
    explicit ArrayList(int capacity);
    explicit ArrayList(const Ref<Collection>& c);  // stop

    // True when other is an ArrayList of the same size whose elements match
    // index by index: the same reference, or both non-null and equal by this
    // list's element's equality.
    bool opEquals(const Object* other) const override;

    // Appends o (null allowed); true.
    bool add(const Ref<Object>& o) override;
    bool addString(const std::string& text) override;
    bool addAll(const Ref<Collection>& c) override;  // stop
    void clear() override;
    // The element itself (null matches null), or the argument's equality.
    bool contains(const Ref<Object>& o) const override;
    bool containsAll(const Ref<Collection>& c) const override;  // stop
    bool isEmpty() const override;
    // Walks the live list by index; its remove is a stop.
    Ref<Iterator> iterator() override;
    // Removes the first element equal to o by the stored element's equality
    // (the same reference matches too, null included).
    bool remove(const Ref<Object>& o) override;
    bool removeString(const std::string& text) override;
    bool removeAll(const Ref<Collection>& c) override;  // stop
    bool retainAll(const Ref<Collection>& c) override;  // stop
    int size() const override;
    ObjectArray toArray() const override;
    // When a is long enough: the elements go to its front, the slot after
    // the last one becomes null when a is longer, and a is returned whole.
    // Otherwise the same as toArray, and a is left alone.
    ObjectArray toArrayInto(ObjectArray& a) const override;

    // index 0..size; index = size appends.
    void addAt(int index, const Ref<Object>& o) override;
    bool addAllAt(int index, const Ref<Collection>& c) override;  // stop
    Ref<Object> get(int index) const override;
    // The first / last index holding o itself or, both being non-null, an
    // element equal to o by its own equality; -1 when none.
    int indexOf(const Ref<Object>& o) const override;
    int lastIndexOf(const Ref<Object>& o) const override;
    Ref<ListIterator> listIterator() override;  // stop
    Ref<ListIterator> listIteratorAt(int index) override;  // stop
    Ref<Object> removeAt(int index) override;
    void removeRange(int fromIndex, int toIndex) override;  // stop
    Ref<Object> set(int index, const Ref<Object>& o) override;
    Ref<List> subList(int fromIndex, int toIndex) override;  // stop

    virtual Ref<Object> clone() const;  // stop
    int forEach(const Visitor& visitor) const override;  // stop

    class LocalIterator : public Iterator {
    public:
        explicit LocalIterator(Ref<ArrayList> list) : list(std::move(list)) {}
        bool hasNext() override;
        // A call past the end raises NoSuchElementException.
        Ref<Object> next() override;
        void remove() override;  // stop

        int index = 0;
        Ref<ArrayList> list;
    };

private:
    void checkIndex(int index, int limit) const;
    ObjectArray data;
};

// A list over a buffer that grows by a fixed step. Nothing in the system
// makes one; most of its operations are stops.
class Vector : public AbstractList {
public:
    Vector() = default;

    std::string toString() const override;  // stop
    uint32_t toHash() const override;  // stop
    bool opEquals(const Object* other) const override;  // stop

    // Grows the buffer by capacityIncrement slots whenever the element would
    // take its last free slot, then appends; true.
    bool add(const Ref<Object>& o) override;
    bool addString(const std::string& text) override;
    bool addAll(const Ref<Collection>& c) override;  // stop
    // Empties the vector; the buffer keeps its capacity, but its slots let
    // go of their elements.
    void clear() override;
    bool contains(const Ref<Object>& o) const override;  // stop
    bool containsAll(const Ref<Collection>& c) const override;  // stop
    bool isEmpty() const override;
    Ref<Iterator> iterator() override;  // stop
    bool remove(const Ref<Object>& o) override;  // stop
    bool removeString(const std::string& text) override;
    bool removeAll(const Ref<Collection>& c) override;  // stop
    bool retainAll(const Ref<Collection>& c) override;  // stop
    int size() const override;
    ObjectArray toArray() const override;
    ObjectArray toArrayInto(ObjectArray& a) const override;  // stop

    void addAt(int index, const Ref<Object>& o) override;  // stop
    bool addAllAt(int index, const Ref<Collection>& c) override;  // stop
    // An index outside 0..size-1 raises ArrayBoundsException.
    Ref<Object> get(int index) const override;
    int indexOf(const Ref<Object>& o) const override;  // stop
    int lastIndexOf(const Ref<Object>& o) const override;  // stop
    Ref<ListIterator> listIterator() override;  // stop
    Ref<ListIterator> listIteratorAt(int index) override;  // stop
    Ref<Object> removeAt(int index) override;  // stop
    void removeRange(int fromIndex, int toIndex) override;  // stop
    Ref<Object> set(int index, const Ref<Object>& o) override;  // stop
    Ref<List> subList(int fromIndex, int toIndex) override;  // stop

    virtual void addElement(const Ref<Object>& o);
    // The buffer's length.
    virtual int capacity() const;
    virtual Ref<Object> clone() const;  // stop
    virtual void copyInto(ObjectArray& array) const;  // stop
    virtual Ref<Object> elementAt(int index) const;
    virtual Ref<Enumeration> elements();  // stop
    virtual void ensureCapacity(int minCapacity);  // stop
    virtual Ref<Object> firstElement() const;  // stop
    virtual int indexOfFrom(const Ref<Object>& o, int index) const;  // stop
    virtual void insertElementAt(const Ref<Object>& o, int index);  // stop
    virtual Ref<Object> lastElement() const;  // stop
    virtual int lastIndexOfFrom(const Ref<Object>& o, int index) const;  // stop
    virtual void removeAllElements();  // stop
    virtual bool removeElement(const Ref<Object>& o);  // stop
    virtual void removeElementAt(int index);  // stop
    virtual void setElementAt(const Ref<Object>& o, int index);  // stop
    virtual void setSize(int newSize);  // stop
    virtual void trimToSize();  // stop
    int forEach(const Visitor& visitor) const override;  // stop

protected:
    ObjectArray elementData;  // its length is the capacity
    int elementCount = 0;
    int capacityIncrement = 32;
};

// A Vector whose every operation is a stop.
class Stack : public Vector {
public:
    Stack() = default;

    std::string toString() const override;
    uint32_t toHash() const override;
    bool opEquals(const Object* other) const override;

    bool add(const Ref<Object>& o) override;
    bool addAll(const Ref<Collection>& c) override;
    void clear() override;
    bool contains(const Ref<Object>& o) const override;
    bool containsAll(const Ref<Collection>& c) const override;
    bool isEmpty() const override;
    Ref<Iterator> iterator() override;
    bool remove(const Ref<Object>& o) override;
    bool removeAll(const Ref<Collection>& c) override;
    bool retainAll(const Ref<Collection>& c) override;
    int size() const override;
    ObjectArray toArray() const override;
    ObjectArray toArrayInto(ObjectArray& a) const override;
    void addAt(int index, const Ref<Object>& o) override;
    bool addAllAt(int index, const Ref<Collection>& c) override;
    Ref<Object> get(int index) const override;
    int indexOf(const Ref<Object>& o) const override;
    int lastIndexOf(const Ref<Object>& o) const override;
    Ref<ListIterator> listIterator() override;
    Ref<ListIterator> listIteratorAt(int index) override;
    Ref<Object> removeAt(int index) override;
    void removeRange(int fromIndex, int toIndex) override;
    Ref<Object> set(int index, const Ref<Object>& o) override;
    Ref<List> subList(int fromIndex, int toIndex) override;
    void addElement(const Ref<Object>& o) override;
    int capacity() const override;
    Ref<Object> clone() const override;
    void copyInto(ObjectArray& array) const override;
    Ref<Object> elementAt(int index) const override;
    Ref<Enumeration> elements() override;
    void ensureCapacity(int minCapacity) override;
    Ref<Object> firstElement() const override;
    int indexOfFrom(const Ref<Object>& o, int index) const override;
    void insertElementAt(const Ref<Object>& o, int index) override;
    Ref<Object> lastElement() const override;
    int lastIndexOfFrom(const Ref<Object>& o, int index) const override;
    void removeAllElements() override;
    bool removeElement(const Ref<Object>& o) override;
    void removeElementAt(int index) override;
    void setElementAt(const Ref<Object>& o, int index) override;
    void setSize(int newSize) override;
    void trimToSize() override;
    int forEach(const Visitor& visitor) const override;

    virtual bool empty() const;
    virtual Ref<Object> peek() const;
    virtual Ref<Object> pop();
    virtual Ref<Object> push(const Ref<Object>& o);
    virtual int search(const Ref<Object>& o) const;
};

// A list over a doubly linked list; the viewers build tree paths with it.
// Index operations outside the list raise the root Exception "out of range".
class LinkedList : public virtual List {
public:
    LinkedList() = default;
    // An empty list, then addAll(c).
    explicit LinkedList(const Ref<Collection>& c);

    std::string toString() const override;  // stop
    uint32_t toHash() const override;  // stop
    bool opEquals(const Object* other) const override;  // stop

    // index 0..size; 0 inserts at the front, size appends.
    void addAt(int index, const Ref<Object>& o) override;
    bool add(const Ref<Object>& o) override;
    bool addString(const std::string& text) override;
    // Walks c with its forEach and appends each element through add; true
    // when any add answered true. A null c raises NullPointerException.
    bool addAll(const Ref<Collection>& c) override;
    bool addAllAt(int index, const Ref<Collection>& c) override;  // stop
    virtual void addFirst(const Ref<Object>& o);
    virtual void addLast(const Ref<Object>& o);
    void clear() override;
    // By the argument's equality (a null argument matches null elements).
    // An equality that changes this list raises IllegalStateException.
    bool contains(const Ref<Object>& o) const override;
    bool containsString(const std::string& text) const override;
    bool containsAll(const Ref<Collection>& c) const override;
    virtual Ref<Object> getAtIndex(int index) const;
    Ref<Object> get(int index) const override;
    virtual Ref<Object> getFirst() const;
    virtual Ref<Object> getLast() const;
    int indexOf(const Ref<Object>& o) const override;  // stop
    bool isEmpty() const override;
    Ref<Iterator> iterator() override;  // stop
    int lastIndexOf(const Ref<Object>& o) const override;  // stop
    Ref<ListIterator> listIterator() override;  // stop
    Ref<ListIterator> listIteratorAt(int index) override;  // stop
    Ref<Object> removeAt(int index) override;  // stop
    // Removes the first element for which the argument's equality holds.
    bool remove(const Ref<Object>& o) override;
    bool removeString(const std::string& text) override;
    // For each element of c, removes one equal element of this list.
    bool removeAll(const Ref<Collection>& c) override;
    bool retainAll(const Ref<Collection>& c) override;  // stop
    Ref<Object> set(int index, const Ref<Object>& o) override;  // stop
    int size() const override;
    Ref<List> subList(int fromIndex, int toIndex) override;  // stop
    ObjectArray toArray() const override;
    // Empty list: an empty array. Otherwise the elements go to the front of
    // a (or of a new array when a is shorter) and the first size entries are
    // returned, without a null marker.
    ObjectArray toArrayInto(ObjectArray& a) const override;
    int forEach(const Visitor& visitor) const override;  // stop

private:
    std::list<Ref<Object>>::const_iterator at(int index) const;
    std::list<Ref<Object>>::const_iterator find(const Ref<Object>& o) const;
    std::list<Ref<Object>> list;
    uint64_t changes = 0;  // structural changes, for searches that call out
};

// ---- Sets ----------------------------------------------------------------------

// A set over a hash set: elements match by hash and equality. Iteration
// order is the container's.
class HashSet : public virtual Set {
public:
    HashSet();
    explicit HashSet(const Ref<Collection>& c);  // stop

    std::string toString() const override;  // stop
    uint32_t toHash() const override;  // stop
    bool opEquals(const Object* other) const override;  // stop

    // Stores o unless an element matching it is present; true when stored.
    bool add(const Ref<Object>& o) override;
    bool addString(const std::string& text) override;
    bool addAll(const Ref<Collection>& c) override;  // stop
    void clear() override;
    bool contains(const Ref<Object>& o) const override;
    bool containsString(const std::string& text) const override;
    bool containsAll(const Ref<Collection>& c) const override;  // stop
    bool isEmpty() const override;
    Ref<Iterator> iterator() override;
    bool remove(const Ref<Object>& o) override;
    bool removeString(const std::string& text) override;
    bool removeAll(const Ref<Collection>& c) override;  // stop
    bool retainAll(const Ref<Collection>& c) override;  // stop
    int size() const override;
    ObjectArray toArray() const override;  // stop
    ObjectArray toArrayInto(ObjectArray& a) const override;  // stop
    int forEach(const Visitor& visitor) const override;

    // Each hasNext moves to the next element and remembers it; next answers
    // the remembered element without moving. So a walk asks hasNext exactly
    // once before each next. remove takes the remembered element out of the
    // set. When the set is changed other than through this iterator, the
    // walk goes on after the remembered element if it is still there, and
    // ends otherwise.
    class LocalIterator : public Iterator {
    public:
        explicit LocalIterator(Ref<HashSet> set);
        bool hasNext() override;
        Ref<Object> next() override;
        // Without a remembered element raises IllegalStateException.
        void remove() override;

        Ref<Object> current;
        Ref<HashSet> set;

    private:
        using Position = std::unordered_set<Ref<Object>, ObjectHash, ObjectEqual>::iterator;
        Position pos;
        uint64_t expected = 0;  // the set's change count `pos` belongs to
        bool started = false;
        bool advanced = false;  // remove already moved `pos` to the next element
        bool removable = false;
    };

private:
    std::unordered_set<Ref<Object>, ObjectHash, ObjectEqual> set;
    uint64_t changes = 0;  // structural changes, for walks and iterators
};

// A sorted set: elements are the same element when the comparison rule gives
// 0 (null first, then opCmp); walks go in ascending order.
class TreeSet : public AbstractSet, public virtual SortedSet {
public:
    TreeSet() = default;

    bool add(const Ref<Object>& o) override;
    bool addString(const std::string& text) override;
    // Adds every element of c (walked with its forEach); true.
    bool addAll(const Ref<Collection>& c) override;
    void clear() override;
    bool contains(const Ref<Object>& o) const override;
    bool containsString(const std::string& text) const override;
    bool containsAll(const Ref<Collection>& c) const override;
    bool isEmpty() const override;  // stop
    Ref<Iterator> iterator() override;  // stop
    // Removes the element comparing equal to o; true when one was removed.
    bool remove(const Ref<Object>& o) override;
    bool removeString(const std::string& text) override;
    bool removeAll(const Ref<Collection>& c) override;  // stop
    bool retainAll(const Ref<Collection>& c) override;  // stop
    int size() const override;  // stop
    ObjectArray toArray() const override;  // stop
    ObjectArray toArrayInto(ObjectArray& a) const override;  // stop
    // The only way through the elements: in ascending order.
    int forEach(const Visitor& visitor) const override;

    Ref<Object> comparator() const override;  // stop
    Ref<Object> first() const override;  // stop
    Ref<SortedSet> headSet(const Ref<Object>& toElement) override;  // stop
    Ref<Object> last() const override;  // stop
    Ref<SortedSet> subSet(const Ref<Object>& fromElement, const Ref<Object>& toElement) override;  // stop
    Ref<SortedSet> tailSet(const Ref<Object>& fromElement) override;  // stop

private:
    std::set<Ref<Object>, ObjectLess> set;
    uint64_t changes = 0;
};

// ---- Maps -----------------------------------------------------------------------

// A pair handed out by entry sets. It holds no value of its own: it reads and
// writes its map under its key, so it always shows the map's current value.
// Without a map, reading or writing the value (so also hashing and comparing
// the entry) raises NullPointerException.
class MapEntry : public Map::Entry {
public:
    MapEntry(Ref<Map> map, Ref<Object> key) : map(std::move(map)), key(std::move(key)) {}

    // (key's hash or 0) XOR (value's hash or 0).
    uint32_t toHash() const override;
    // False unless other is a MapEntry with an equal key (this key's
    // equality) and an equal value (this value's equality); nulls match nulls.
    bool opEquals(const Object* other) const override;

    Ref<Object> getKey() const override { return key; }
    Ref<Object> getValue() const override;
    Ref<Object> setValue(const Ref<Object>& value) override;

    Ref<Map> map;
    Ref<Object> key;

private:
    // The map; NullPointerException when there is none.
    Map& owner() const;
};

// The map of the whole system, over a hash map. A probe key matches a stored
// key when both hash alike and the probe's equality holds. Null keys are
// allowed.
class HashMap : public virtual Map {
public:
    HashMap();
    // The same as the default constructor: the capacity is ignored.
    explicit HashMap(int capacity);

    // True when other is a HashMap of the same size holding every key of
    // this map with a value that this map's value finds equal.
    bool opEquals(const Object* other) const override;
    // The identity hash of the root object.
    uint32_t toHash() const override;

    void clear() override;
    bool containsKey(const Ref<Object>& key) const override;
    bool containsKeyString(const std::string& key) const override;
    // Whether the argument's equality holds for some stored value.
    bool containsValue(const Ref<Object>& value) const override;
    Ref<Set> entrySet() const override;  // a HashSet of MapEntry
    Ref<Object> get(const Ref<Object>& key) const override;
    Ref<Object> getString(const std::string& key) const override;
    bool isEmpty() const override;
    Ref<Set> keySet() const override;  // a HashSet
    // A stored value that the new value finds equal stays in place.
    Ref<Object> put(const Ref<Object>& key, const Ref<Object>& value) override;
    Ref<Object> putStringKey(const std::string& key, const Ref<Object>& value) override;
    Ref<Object> putStringValue(const Ref<Object>& key, const std::string& value) override;
    Ref<Object> putStrings(const std::string& key, const std::string& value) override;
    // Stores every pair of t straight into this map. A null t raises
    // NullPointerException.
    void putAll(const Ref<Map>& t) override;
    Ref<Object> remove(const Ref<Object>& key) override;
    Ref<Object> removeString(const std::string& key) override;
    int size() const override;
    Ref<Collection> values() const override;  // an ArrayList
    int forEachValue(const Visitor& visitor) const override;
    int forEachEntry(const EntryVisitor& visitor) const override;

private:
    std::unordered_map<Ref<Object>, Ref<Object>, ObjectHash, ObjectEqual> map;
    uint64_t changes = 0;
};

// Cannot be made: its constructor is a stop.
class IdentityHashMap : public HashMap {
public:
    IdentityHashMap();
};

// Cannot be made: its constructor builds the HashMap part, then stops.
class LinkedHashMap : public HashMap {
public:
    LinkedHashMap();
};

// A sorted map: keys are the same key when the comparison rule gives 0 (null
// first, then opCmp); walks go in ascending key order.
class TreeMap : public virtual SortedMap {
public:
    TreeMap() = default;

    // The wrapping sum of the hashes of the entries of entrySet; 0 when empty.
    uint32_t toHash() const override;
    // True when other is a TreeMap of the same size holding every key of
    // this map with a value that this map's value finds equal.
    bool opEquals(const Object* other) const override;

    void clear() override;
    Ref<Object> comparator() const override;  // stop
    bool containsKey(const Ref<Object>& key) const override;
    bool containsKeyString(const std::string& key) const override;
    // Whether some stored value's equality holds for the argument.
    bool containsValue(const Ref<Object>& value) const override;
    Ref<Set> entrySet() const override;  // a TreeSet of MapEntry
    // The smallest / largest key; NoSuchElementException when empty.
    Ref<Object> firstKey() const override;
    // Not implemented: a lookup by key ends the process, and so does asking
    // an entry of this map for its value, or a non-empty map for its hash.
    Ref<Object> get(const Ref<Object>& key) const override;  // stop
    Ref<Object> getString(const std::string& key) const override;  // boxes, then get
    Ref<SortedMap> headMap(const Ref<Object>& toKey) override;  // stop
    bool isEmpty() const override;
    Ref<Set> keySet() const override;  // a TreeSet
    Ref<Object> lastKey() const override;
    // A stored value whose equality holds for the new value stays in place.
    Ref<Object> put(const Ref<Object>& key, const Ref<Object>& value) override;
    Ref<Object> putStringKey(const std::string& key, const Ref<Object>& value) override;
    Ref<Object> putStringValue(const Ref<Object>& key, const std::string& value) override;
    Ref<Object> putStrings(const std::string& key, const std::string& value) override;
    // put for every pair of t. A null t raises NullPointerException.
    void putAll(const Ref<Map>& t) override;
    Ref<Object> remove(const Ref<Object>& key) override;
    Ref<Object> removeString(const std::string& key) override;
    int size() const override;
    Ref<SortedMap> subMap(const Ref<Object>& fromKey, const Ref<Object>& toKey) override;  // stop
    Ref<SortedMap> tailMap(const Ref<Object>& fromKey) override;  // stop
    Ref<Collection> values() const override;  // an ArrayList, in key order
    int forEachValue(const Visitor& visitor) const override;
    int forEachEntry(const EntryVisitor& visitor) const override;

private:
    std::map<Ref<Object>, Ref<Object>, ObjectLess> map;
    uint64_t changes = 0;
};

// The abstract base of Hashtable. Its text variants box their texts and call
// the object variants.
class Dictionary : public virtual Object {
public:
    virtual Ref<Enumeration> elements() = 0;
    virtual Ref<Object> get(const Ref<Object>& key) const = 0;
    virtual Ref<Object> getString(const std::string& key) const;
    virtual bool isEmpty() const = 0;
    virtual Ref<Enumeration> keys() = 0;
    virtual Ref<Object> put(const Ref<Object>& key, const Ref<Object>& value) = 0;
    virtual Ref<Object> putStringKey(const std::string& key, const Ref<Object>& value);
    virtual Ref<Object> putStringValue(const Ref<Object>& key, const std::string& value);
    virtual Ref<Object> putStrings(const std::string& key, const std::string& value);
    virtual Ref<Object> remove(const Ref<Object>& key) = 0;
    virtual Ref<Object> removeString(const std::string& key);
    virtual int size() const = 0;
};

// A map whose every operation holds the table's own recursive lock. Keys
// match when they hash alike and the comparison rule gives 0, so a key whose
// class keeps the root's opCmp (a boxed text among them) matches only the
// very same object.
class Hashtable : public Dictionary, public virtual Map {
public:
    Hashtable() = default;

    uint32_t toHash() const override;  // stop
    bool opEquals(const Object* other) const override;  // stop

    // Enumerations over a copy of the keys / values: later changes to the
    // table do not show in them.
    Ref<Enumeration> elements() override;
    Ref<Enumeration> keys() override;
    Ref<Object> get(const Ref<Object>& key) const override;
    Ref<Object> getString(const std::string& key) const override;
    bool isEmpty() const override;
    Ref<Object> put(const Ref<Object>& key, const Ref<Object>& value) override;
    Ref<Object> putStringKey(const std::string& key, const Ref<Object>& value) override;
    Ref<Object> putStringValue(const Ref<Object>& key, const std::string& value) override;
    Ref<Object> putStrings(const std::string& key, const std::string& value) override;
    Ref<Object> remove(const Ref<Object>& key) override;  // stop
    Ref<Object> removeString(const std::string& key) override;
    int size() const override;

    void clear() override;
    bool containsKey(const Ref<Object>& key) const override;
    bool containsKeyString(const std::string& key) const override;
    // Whether some stored value's equality holds for the argument.
    bool containsValue(const Ref<Object>& value) const override;
    Ref<Set> entrySet() const override;  // stop
    Ref<Set> keySet() const override;  // stop
    void putAll(const Ref<Map>& t) override;  // stop
    Ref<Collection> values() const override;  // stop
    int forEachValue(const Visitor& visitor) const override;  // stop
    int forEachEntry(const EntryVisitor& visitor) const override;  // stop

    class ObjectEnumeration : public Enumeration {
    public:
        explicit ObjectEnumeration(ObjectArray array) : array(std::move(array)) {}
        bool hasMoreElements() override;
        // A call past the end raises NoSuchElementException.
        Ref<Object> nextElement() override;

        ObjectArray array;
        int index = 0;
        Ref<Hashtable> table;
    };

private:
    struct SameKey {
        bool operator()(const Ref<Object>& a, const Ref<Object>& b) const;
    };
    Ref<Enumeration> snapshot(bool wantKeys);

    mutable std::recursive_mutex lock;
    std::unordered_map<Ref<Object>, Ref<Object>, ObjectHash, SameKey> map;
};

// ---- Static helpers ---------------------------------------------------------------

class Collections {
public:
    Collections() = delete;

    // Shared objects, built on first use. Nothing makes them read-only:
    // callers must not change them.
    static Ref<List> getEmptyList();  // an ArrayList
    static Ref<Map> getEmptyMap();  // a TreeMap
    static Ref<Set> getEmptySet();  // a TreeSet
    static Ref<Set> makeUnmodifiableSet(const Ref<Set>& set);  // stop
};

class Arrays {
public:
    Arrays() = delete;

    // A new ArrayList of the elements in order (nulls included); an empty
    // array gives the shared empty list.
    static Ref<List> toList(const ObjectArray& array);
};

}  // namespace kitx::kitxhelper
