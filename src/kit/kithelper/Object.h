// The root of the object model.
//
// Every class of the system derives from Object. An Object is shared by
// intrusive reference counting: Ref<T> owns one reference, WeakRef<T> watches
// an object without keeping it alive. There is no collector, so ownership must
// form a tree: children hold their parents, displays, devices and other
// back-pointers through WeakRef (or a raw pointer documented as non-owning).
//
// Objects are made on the heap and handed out as Ref<T>:
//
//     Ref<Integer> i = make<Integer>(42);
//
// A class whose creation calls virtual operations or registers `this`
// somewhere (widgets, resources with OS handles) has a protected constructor
// and a static factory that runs the second phase once the object is complete:
//
//     static Ref<Shell> create(Display* d, int style) {
//         Ref<Shell> s(new Shell(d, style));   // phase 1: fields only
//         s->createWidget();                   // phase 2: virtual creation
//         return s;
//     }
//
// An object's memory lives as long as a Ref does; "disposed" is a state of the
// object (isDisposed answers true), not freed memory.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace kit::kithelper {

class Object;
class DestroyListener;

namespace detail {
// Shared by an object and its weak references. It outlives the object while
// any WeakRef holds it; `target` is cleared under `lock` before the object is
// destroyed, so a WeakRef never sees freed memory.
struct WeakBlock {
    std::mutex lock;
    Object* target;
    std::atomic<uint32_t> refs{1};  // the object's own hold + one per WeakRef
    std::vector<Object*> destroyListeners;  // retained DestroyListeners, guarded by lock

    explicit WeakBlock(Object* t) : target(t) {}
    void retain() noexcept { refs.fetch_add(1, std::memory_order_relaxed); }
    void release() noexcept {
        if (refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }
};

// Takes one registration of `l` off the object of block `b` while that object
// lives; nothing once its destruction has begun (the destruction tells `l`).
void removeDestroyListener(WeakBlock* b, DestroyListener* l);
}  // namespace detail

class Object {
public:
    Object() = default;
    // A copy is a new object: it starts with no references and no watchers.
    Object(const Object&) noexcept {}
    Object& operator=(const Object&) noexcept { return *this; }
    virtual ~Object();

    // The four operations every class may override.
    virtual std::string toString() const;  // text form: the class name
    virtual uint32_t toHash() const;  // identity hash
    virtual int opCmp(const Object* other) const;  // identity order
    virtual bool opEquals(const Object* other) const;  // identity

    // Dotted, fully qualified name of the dynamic class, e.g.
    // "kit.kithelper.Integer".
    std::string className() const;

    // Reference counting; use Ref<T> rather than these.
    void retain() const noexcept { strong_.fetch_add(1, std::memory_order_relaxed); }
    void release() const noexcept;
    uint32_t refCount() const noexcept { return strong_.load(std::memory_order_relaxed); }

    // Takes a new reference if the count has not reached zero yet.
    [[nodiscard]] bool tryRetain() const noexcept;

    detail::WeakBlock* weakBlock() const;

    // Destruction listeners: each registration is told, once, when this
    // object is destroyed (see DestroyListener). A listener may be added more
    // than once; remove takes away one registration. Both lock the object's
    // weak block, so they are safe against a destruction on another thread.
    void addDestroyListener(DestroyListener* l) const;
    void removeDestroyListener(DestroyListener* l) const;

private:
    mutable std::atomic<uint32_t> strong_{0};
    mutable std::atomic<detail::WeakBlock*> weak_{nullptr};
};

// Told when an object it listens to is destroyed. objectDestroyed runs on
// the destroying thread, inside the object's destructor after every derived
// part is gone: use the pointer as an address only. It must not throw. The
// registration holds a reference to the listener until it has run.
class DestroyListener : public Object {
public:
    virtual void objectDestroyed(const Object* dying) noexcept = 0;
};

// Null-safe equality through opEquals (two nulls are equal).
bool objectsEqual(const Object* a, const Object* b);

// Dotted class name of a C++ type name as reported by typeid.
std::string dottedTypeName(const char* mangled);

template <typename T>
class Ref {
public:
    Ref() noexcept = default;
    Ref(std::nullptr_t) noexcept {}
    // Adopts a raw pointer (new or already owned elsewhere): takes a reference.
    explicit Ref(T* p) noexcept : p_(p) {
        if (p_) p_->retain();
    }
    Ref(const Ref& o) noexcept : p_(o.p_) {
        if (p_) p_->retain();
    }
    Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) noexcept : p_(o.get()) {
        if (p_) p_->retain();
    }
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(Ref<U>&& o) noexcept : p_(o.leak()) {}
    ~Ref() {
        if (p_) p_->release();
    }

    Ref& operator=(Ref o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }

    T* get() const noexcept { return p_; }
    T* operator->() const noexcept { return p_; }
    T& operator*() const noexcept { return *p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }

    // Wraps a pointer whose reference the caller already holds.
    static Ref adopt(T* p) noexcept {
        Ref r;
        r.p_ = p;
        return r;
    }

    // Gives up ownership without releasing: the caller now holds the
    // reference and must release it (or adopt it into another Ref).
    [[nodiscard]] T* leak() noexcept { return std::exchange(p_, nullptr); }

    friend bool operator==(const Ref& a, const Ref& b) noexcept { return a.p_ == b.p_; }
    friend bool operator==(const Ref& a, std::nullptr_t) noexcept { return a.p_ == nullptr; }

private:
    T* p_ = nullptr;
};

template <typename T, typename... Args>
Ref<T> make(Args&&... args) {
    return Ref<T>(new T(std::forward<Args>(args)...));
}

// Keeps an object alive to the end of the enclosing scope, for a call during
// which something may dispose it and drop its last other reference. Written
// one way everywhere, saying what could dispose it:
//   const auto alive = keepAlive(this);  // Resize listeners may dispose it
template <typename T>
[[nodiscard]] Ref<T> keepAlive(T* object) noexcept {
    return Ref<T>(object);
}

// Checked downcast; null when the object is not a T.
template <typename T, typename U>
Ref<T> cast(const Ref<U>& r) noexcept {
    return Ref<T>(dynamic_cast<T*>(r.get()));
}

template <typename T>
class WeakRef {
public:
    WeakRef() noexcept = default;
    WeakRef(std::nullptr_t) noexcept {}
    WeakRef(const T* p) { reset(p); }
    WeakRef(const Ref<T>& r) { reset(r.get()); }
    WeakRef(const WeakRef& o) noexcept : b_(o.b_) {
        if (b_) b_->retain();
    }
    WeakRef(WeakRef&& o) noexcept : b_(std::exchange(o.b_, nullptr)) {}
    ~WeakRef() {
        if (b_) b_->release();
    }
    WeakRef& operator=(WeakRef o) noexcept {
        std::swap(b_, o.b_);
        return *this;
    }

    // A strong reference, or null once the object is gone.
    Ref<T> lock() const {
        if (!b_) return {};
        std::lock_guard<std::mutex> g(b_->lock);
        if (!b_->target || !b_->target->tryRetain()) return {};
        return Ref<T>::adopt(static_cast<T*>(b_->target));
    }
    bool expired() const { return !lock(); }
    explicit operator bool() const { return !expired(); }

    // Takes one registration of `l` off the watched object while it lives,
    // whatever its reference count: a local, member or static object has
    // none, so lock() cannot reach it. Nothing once it is being destroyed.
    void removeDestroyListener(DestroyListener* l) const {
        if (b_) detail::removeDestroyListener(b_, l);
    }

private:
    void reset(const T* p) {
        if (b_) b_->release();
        b_ = nullptr;
        if (p) {
            b_ = p->weakBlock();
            b_->retain();
        }
    }
    detail::WeakBlock* b_ = nullptr;
};

// Hash and equality adaptors so standard containers can hold Ref<Object>
// keyed by the objects' own toHash/opEquals.
struct ObjectHash {
    template <typename T>
    size_t operator()(const Ref<T>& r) const {
        return r ? r->toHash() : 0;
    }
};
struct ObjectEqual {
    template <typename T>
    bool operator()(const Ref<T>& a, const Ref<T>& b) const {
        return objectsEqual(a.get(), b.get());
    }
};
struct ObjectLess {
    template <typename T>
    bool operator()(const Ref<T>& a, const Ref<T>& b) const {
        if (a.get() == b.get()) return false;  // the same object is equal, whatever its opCmp says
        if (!a || !b) return !a && b;
        return a->opCmp(b.get()) < 0;
    }
};

}  // namespace kit::kithelper

// The object model is used everywhere; its names are available to every module.
namespace kit {
using kithelper::make;
using kithelper::Object;
using kithelper::Ref;
using kithelper::WeakRef;
}  // namespace kit
