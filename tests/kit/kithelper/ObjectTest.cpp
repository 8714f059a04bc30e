/*
 * Checks the reference-counted Object base and its helpers. Ref holders share one count and free
 * the object with the last one, and a WeakRef's lock comes back empty once that has happened, even
 * while another thread is locking it. It also checks that className gives a dotted name and that
 * Exception records the file and line where it is constructed. Clone and rethrow must keep the
 * derived class, and NativeGuard keeps only the first of several exceptions for rethrowPending.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "kit/kithelper/Exception.h"
#include "kit/kithelper/NativeGuard.h"
#include "kit/kithelper/Object.h"

using namespace kit::kithelper;

namespace {

// alive counts live instances, so a test can see that the last Ref really freed the object and not
// just dropped a count.
struct Counted : Object {
    static inline int alive = 0;
    Counted() { ++alive; }
    ~Counted() override { --alive; }
};

class DerivedError : public Exception {
    QL_EXCEPTION(DerivedError, Exception)
};

}  // namespace

TEST(Object, RefCountsAndFrees) {
    {
        Ref<Counted> a = make<Counted>();
        EXPECT_EQ(Counted::alive, 1);
        Ref<Object> b = a;
        EXPECT_EQ(a->refCount(), 2u);
    }
    EXPECT_EQ(Counted::alive, 0);
}

TEST(Object, WeakRefLosesTargetWithLastReference) {
    WeakRef<Counted> w;
    {
        Ref<Counted> a = make<Counted>();
        w = WeakRef<Counted>(a);
        EXPECT_EQ(w.lock().get(), a.get());
    }
    EXPECT_FALSE(w.lock());
    EXPECT_EQ(Counted::alive, 0);
}

// The 200 rounds raise the chance that lock() in the thread runs exactly while the last Ref is let
// go. After the join the weak reference must be empty in every round, and no Counted may survive.
TEST(Object, WeakRefRacesWithRelease) {
    for (int round = 0; round < 200; ++round) {
        Ref<Counted> a = make<Counted>();
        WeakRef<Counted> w(a);
        std::thread t([&] {
            for (int i = 0; i < 100; ++i) (void)w.lock();
        });
        a = nullptr;
        t.join();
        EXPECT_FALSE(w.lock());
    }
    EXPECT_EQ(Counted::alive, 0);
}

TEST(Object, ClassNameIsDotted) {
    Ref<Object> o = make<Object>();
    EXPECT_EQ(o->className(), "kit.kithelper.Object");
    EXPECT_EQ(o->toString(), "kit.kithelper.Object");
}

TEST(Exception, RecordsWhereItWasMade) {
    int line = __LINE__ + 1;
    Exception e("boom");
    EXPECT_EQ(e.line, line);
    EXPECT_NE(e.file.find("ObjectTest.cpp"), std::string::npos);
    // d is constructed three lines below e, so its recorded line must be line + 3. The derived
    // class records where it is made, not where its base is defined.
    DerivedError d("derived");
    EXPECT_EQ(d.line, line + 3);
}

TEST(Exception, CloneAndRethrowKeepTheClass) {
    DerivedError d("x", make<Exception>("cause"));
    Ref<Exception> c = d.clone();
    EXPECT_THROW(c->rethrow(), DerivedError);
    EXPECT_EQ(c->next->msg, "cause");
}

TEST(NativeGuard, ParksTheFirstExceptionAndRethrowsIt) {
    int r = NativeGuard::run(7, []() -> int { throw DerivedError("first"); });
    EXPECT_EQ(r, 7);
    NativeGuard::run([] { throw Exception("second"); });
    try {
        NativeGuard::rethrowPending();
        FAIL() << "nothing rethrown";
    } catch (const DerivedError& e) {
        EXPECT_EQ(e.msg, "first");
    }
    // The first rethrowPending cleared what was parked, so a second call finds nothing.
    EXPECT_NO_THROW(NativeGuard::rethrowPending());
}
