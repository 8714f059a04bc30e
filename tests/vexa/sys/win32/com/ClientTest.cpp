/*
 * Tests for the automation client and the event sink, run against in-process objects whose Invoke
 * records what it receives, a connection-point container, and a per-process redirect of the
 * classes root in the registry. The client tests check several things: each argument's conversion
 * into a VARIANT, the last-first order in which arguments arrive, the references and copies taken
 * for arguments and given back on every way out, and how an indexed assignment walks through
 * member objects. The event tests check advising a connection point, reading member ids from the
 * registered type library, and converting event arguments and results to the kinds a handler
 * declares. Each test releases what it creates, so that exact reference counts can be checked.
 */
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "kit/kithelper/exceptions.h"
#include "vexa/core/Exception.h"
#include "vexa/sys/win32/com/Client.h"
#include "vexa/sys/win32/com/Init.h"

using namespace vexa::sys::win32::com;

namespace {

// An automation object that records what Invoke received.
struct Recorder : Implements<IDispatch> {
    // The VARIANT structs are copied bit for bit, so the vector holds no reference to anything a
    // pointer member names. Only vt and scalar values are meant to be read after the call. Index 0
    // is the call's last argument.
    std::vector<VARIANT> lastArgs;  // as Invoke saw them (last first)
    UINT named = 0;
    WORD lastFlags = 0;
    Recorder() : Implements<IDispatch>(IID_IDispatch) {}
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID, DISPID* id) override {
        *id = wcscmp(names[0], L"Known") == 0 ? 7 : DISPID_UNKNOWN;
        return *id == DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME : S_OK;
    }
    // Always succeeds. A result slot, when one is given, is overwritten with VT_I4 99 without
    // being cleared first.
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD flags, DISPPARAMS* p, VARIANT* result, EXCEPINFO*,
                                     UINT*) override {
        lastFlags = flags;
        lastArgs.assign(p->rgvarg, p->rgvarg + p->cArgs);
        named = p->cNamedArgs;
        if (result) {
            result->vt = VT_I4;
            result->lVal = 99;
        }
        return S_OK;
    }
};

}  // namespace

TEST(Client, ArgumentsArriveConvertedAndLastFirst) {
    Init::initialize();
    auto* r = new Recorder;
    kit::Object root;
    // Four arguments arrive last first, so argument k sits at index 3 - k. The short becomes
    // VT_I2, the bool VT_BOOL with VARIANT_TRUE, the std::string a BSTR, and the kit::Object a
    // plain VT_BYREF holding its address.
    Variant res = Client::invokeById(7, DISPATCH_METHOD, r, short(-2), true, std::string("x"), root);
    EXPECT_EQ(res.lVal, 99);
    ASSERT_EQ(r->lastArgs.size(), 4u);
    EXPECT_EQ(r->lastArgs[3].vt, VT_I2);
    EXPECT_EQ(r->lastArgs[3].iVal, -2);
    EXPECT_EQ(r->lastArgs[2].vt, VT_BOOL);
    EXPECT_EQ(r->lastArgs[2].boolVal, VARIANT_TRUE);
    EXPECT_EQ(r->lastArgs[1].vt, VT_BSTR);
    EXPECT_EQ(r->lastArgs[0].vt, VT_BYREF);  // a root object goes by its address
    EXPECT_EQ(r->lastArgs[0].byref, static_cast<void*>(&root));

    Client::invokeById(7, DISPATCH_PROPERTYPUT, r);  // no values: an empty block, no named argument
    EXPECT_TRUE(r->lastArgs.empty());
    EXPECT_EQ(r->named, 0u);
    // One value makes an assignment, which carries one named argument; with no values there is
    // none.
    Client::invokeById(7, DISPATCH_PROPERTYPUT, r, 5);
    EXPECT_EQ(r->named, 1u);
    // The object starts with a count of 1 from new, so this one Release destroys it.
    r->Release();
}

// Every listed type arrives as its own kind with its value; an object goes
// with a reference of the call's, given back once the call returns.
TEST(Client, EveryListedTypeArrivesAsItsKind) {
    Init::initialize();
    auto* object = new Recorder;
    IDispatch* asDispatch = object->comPtr();
    // The same object is passed a second time as IUnknown, so the call holds two references to it
    // while Invoke runs.
    auto* asUnknown = static_cast<IUnknown*>(object->comPtr());
    Variant byReference = Variant::fromInt(VT_I4, 5);
    // -(2^40) = -1099511627776 needs 64 bits, so it checks that the value is not cut to 32.
    long long big = -(1LL << 40);
    struct Seen {
        VARTYPE vt;
        LONG refs;  // the object's count while Invoke runs
    };
    std::vector<Seen> seen;
    struct Spy : Recorder {
        Recorder* object;
        std::vector<Seen>* seen;
        HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* p, VARIANT* result,
                                         EXCEPINFO* info, UINT* arg) override {
            // Records each argument's kind together with the object's count at the moment of the
            // call, then forwards so that lastArgs is filled too.
            for (UINT i = 0; i < p->cArgs; ++i) seen->push_back({p->rgvarg[i].vt, object->refCount()});
            return Recorder::Invoke(id, iid, lcid, flags, p, result, info, arg);
        }
    };
    auto* spy = new Spy;
    spy->object = object;
    spy->seen = &seen;
    // Thirteen arguments. Two of them are the object, and the two null pointers add no reference,
    // so the count inside Invoke is 1 (the test's) + 2 = 3.
    Client::invokeById(7, DISPATCH_METHOD, spy, static_cast<unsigned char>(200), static_cast<signed char>(-5),
                       static_cast<unsigned short>(65000), 4000000000u, big, 1ULL << 63, 1.5f, -2.25, asDispatch,
                       asUnknown, &byReference, static_cast<IDispatch*>(nullptr), static_cast<IUnknown*>(nullptr));
    const std::vector<VARIANT>& a = spy->lastArgs;  // last first
    ASSERT_EQ(a.size(), 13u);
    // Turns an argument's position into its rgvarg index: with 13 arguments, at(0) is a[12] and
    // at(12) is a[0].
    auto at = [&](size_t argument) -> const VARIANT& { return a[a.size() - 1 - argument]; };
    struct Row {
        const char* what;
        VARTYPE vt;
        bool holds;
    };
    // Each holds flag is evaluated here, while lastArgs still has the values of this call.
    const Row rows[] = {
        {"unsigned 8-bit", VT_UI1, at(0).bVal == 200},
        {"signed 8-bit", VT_I1, at(1).cVal == -5},
        {"unsigned 16-bit", VT_UI2, at(2).uiVal == 65000},
        {"unsigned 32-bit", VT_UI4, at(3).ulVal == 4000000000u},
        {"signed 64-bit", VT_I8, at(4).llVal == big},
        {"unsigned 64-bit", VT_UI8, at(5).ullVal == 1ULL << 63},
        {"float", VT_R4, at(6).fltVal == 1.5f},
        {"double", VT_R8, at(7).dblVal == -2.25},
        {"IDispatch", VT_DISPATCH, at(8).pdispVal == asDispatch},
        {"IUnknown", VT_UNKNOWN, at(9).punkVal == asUnknown},
        {"a Variant by reference", VT_BYREF | VT_VARIANT, at(10).pvarVal == &byReference},
        {"null IDispatch", VT_DISPATCH, at(11).pdispVal == nullptr},
        {"null IUnknown", VT_UNKNOWN, at(12).punkVal == nullptr},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(at(i).vt, rows[i].vt) << rows[i].what;
        EXPECT_TRUE(rows[i].holds) << rows[i].what;
    }
    ASSERT_EQ(seen.size(), 13u);
    for (const Seen& s : seen) EXPECT_EQ(s.refs, 3) << "kind " << s.vt << ": the test's and one per object argument";
    EXPECT_EQ(object->refCount(), 1) << "the call gave back the references it added";
    EXPECT_EQ(byReference.vt, VT_I4) << "a Variant by reference stays the caller's";
    EXPECT_EQ(byReference.lVal, 5);
    object->Release();
    spy->Release();
}

// The references, texts and array copies of the arguments converted before a
// call raises are given back: when a later argument does not convert (a text
// that is not UTF-8, an array that cannot be copied), when the member name
// does not convert, is unknown, or there is no target.
TEST(Client, ArgumentsAreGivenBackHoweverTheCallEnds) {
    Init::initialize();
    auto* r = new Recorder;
    IDispatch* object = nullptr;  // each way's own
    // Zero-initialised apart from cDims, so its element size is 0 and SafeArrayCopy fails. The
    // client reports that failure as COMException.
    SAFEARRAY uncopyable{};  // no element size: the system refuses to copy it
    uncopyable.cDims = 1;
    struct Way {
        const char* what;
        std::function<void()> call;
        const char* raised;  // the exception's type, or nothing
    };
    // Returns "" when the call returns normally. Any exception type not listed here escapes and
    // fails the test.
    auto raisedBy = [](const std::function<void()>& call) -> std::string {
        try {
            call();
        } catch (const kit::kithelper::UnicodeException&) {
            return "UnicodeException";
        } catch (const MissingMemberException&) {
            return "MissingMemberException";
        } catch (const vexa::core::ArgumentNullException&) {
            return "ArgumentNullException";
        } catch (const COMException&) {
            return "COMException";
        }
        return "";
    };
    // Each way converts the object, and mostly a text, before the point where it fails, so a
    // leaked reference would show in the held object's count.
    const Way ways[] = {
        {"answered", [&] { Client::invokeByName(r, "Known", DISPATCH_METHOD, object, std::string("text")); }, ""},
        {"an indexed assignment answered",
         [&] { Client::invokeById(7, DISPATCH_PROPERTYPUT, r, object, std::string("text")); }, ""},
        {"a later text not UTF-8",
         [&] { Client::invokeById(7, DISPATCH_METHOD, r, object, std::string("text"), std::string("\xFF")); },
         "UnicodeException"},
        {"a later array that cannot be copied",
         [&] { Client::invokeById(7, DISPATCH_METHOD, r, object, std::string("text"), &uncopyable); }, "COMException"},
        {"a member name not UTF-8",
         [&] { Client::invokeByName(r, "Kn\xC0wn", DISPATCH_METHOD, object, std::string("text")); },
         "UnicodeException"},
        {"an unknown member", [&] { Client::invokeByName(r, "Nothing", DISPATCH_METHOD, object); },
         "MissingMemberException"},
        {"no target", [&] { Client::invokeByName(nullptr, "Known", DISPATCH_METHOD, object); },
         "ArgumentNullException"},
    };
    for (const Way& way : ways) {
        auto* held = new Recorder;
        object = held->comPtr();
        // Repeating the call checks that the count returns to 1 after every call, not only after
        // the first.
        for (int call = 1; call <= 3; ++call) {
            EXPECT_EQ(raisedBy(way.call), way.raised) << way.what;
            EXPECT_EQ(held->refCount(), 1) << way.what << ", after call " << call;
        }
        held->Release();
    }
    r->Release();
}

// An array argument goes as a copy that the call destroys: the caller's
// array and the references its elements hold stay the caller's.
TEST(Client, AnArrayArgumentStaysTheCallers) {
    Init::initialize();
    auto* r = new Recorder;
    auto* element = new Recorder;
    // One-element VT_UNKNOWN vector with lower bound 0.
    SAFEARRAY* array = SafeArrayCreateVector(VT_UNKNOWN, 0, 1);
    ASSERT_NE(array, nullptr);
    LONG index = 0;
    // SafeArrayPutElement adds a reference for the array, hence a count of 2.
    ASSERT_EQ(SafeArrayPutElement(array, &index, static_cast<IUnknown*>(element->comPtr())), S_OK);
    ASSERT_EQ(element->refCount(), 2);
    Client::invokeById(7, DISPATCH_METHOD, r, array);
    ASSERT_EQ(r->lastArgs.size(), 1u);
    // The argument arrives as a variant array, that is, a converted copy rather than the caller's
    // VT_UNKNOWN array.
    EXPECT_EQ(r->lastArgs[0].vt, VT_ARRAY | VT_VARIANT);
    EXPECT_EQ(element->refCount(), 2) << "the array's reference to its element is still there";
    IUnknown* stored = nullptr;
    ASSERT_EQ(SafeArrayGetElement(array, &index, &stored), S_OK) << "the caller's array is intact";
    EXPECT_EQ(stored, static_cast<IUnknown*>(element->comPtr()));
    stored->Release();
    // Destroying the array drops its reference, leaving only the test's own.
    EXPECT_EQ(SafeArrayDestroy(array), S_OK);
    EXPECT_EQ(element->refCount(), 1);
    Client::invokeById(7, DISPATCH_METHOD, r, static_cast<SAFEARRAY*>(nullptr));  // no array: a null one
    EXPECT_EQ(r->lastArgs[0].parray, nullptr);
    element->Release();
    r->Release();
}

TEST(Client, UnknownMemberAndNullTarget) {
    auto* r = new Recorder;
    EXPECT_EQ(Client::invokeByName(r, "Known", DISPATCH_METHOD).lVal, 99);
    try {
        Client::invokeByName(r, "Nothing", DISPATCH_METHOD, 1);
        FAIL();
    } catch (const MissingMemberException& e) {
        EXPECT_EQ(e.msg, "Nothing");  // no type information: the member name alone
    }
    try {
        Client::invokeByName(nullptr, "Known", DISPATCH_METHOD);
        FAIL();
    } catch (const vexa::core::ArgumentNullException& e) {
        EXPECT_EQ(e.msg, "target");
    }
    r->Release();
}

namespace {
// An automation object whose property read gives the next object of a chain;
// every call is written to a shared log.
struct Node : Implements<IDispatch> {
    std::string name;
    // Not owned. Every node of a test writes to the same string.
    std::string* log;
    Node* next = nullptr;
    Node(std::string n, std::string* l) : Implements<IDispatch>(IID_IDispatch), name(std::move(n)), log(l) {}
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* p, VARIANT* result, EXCEPINFO*,
                                     UINT*) override {
        *log += name + (flags == DISPATCH_PROPERTYGET ? " get " : " put ") + std::to_string(id) + " (";
        // Arguments are logged in rgvarg order, last first, and each is read as lVal, so only
        // VT_I4 arguments give meaningful text.
        for (UINT i = 0; i < p->cArgs; ++i) *log += (i ? "," : "") + std::to_string(p->rgvarg[i].lVal);
        *log += ") named " + std::to_string(p->cNamedArgs) + "\n";
        if (flags == DISPATCH_PROPERTYGET && next && result) {
            next->AddRef();
            result->vt = VT_DISPATCH;
            result->pdispVal = next->comPtr();
        }
        return S_OK;
    }
};
}  // namespace

// obj.Member(index) = value: the member is read, its default member read at
// the index, and the element's default member assigned the rest; when a step
// gives no object, the plain assignment of every value to the member is made.
TEST(Client, IndexedAssignmentGoesThroughTheMembersObject) {
    std::string log;
    auto* target = new Node("target", &log);
    auto* collection = new Node("collection", &log);
    auto* element = new Node("element", &log);
    target->next = collection;
    collection->next = element;
    // Two values, index 3 and value 42. The client reads member 7 of target, which gives
    // collection. It then reads collection's default member (id 0) at index 3, which gives
    // element. Finally it assigns 42 to element's default member, with one named argument.
    Client::invokeById(7, DISPATCH_PROPERTYPUT, target->comPtr(), 3, 42);
    EXPECT_EQ(log,
              "target get 7 () named 0\n"
              "collection get 0 (3) named 0\n"
              "element put 0 (42) named 1\n");
    EXPECT_EQ(collection->refCount(), 1);  // both objects given back
    EXPECT_EQ(element->refCount(), 1);

    log.clear();
    // Now the read at index 3 returns no object, so the client falls back to putting both values
    // on member 7 of target. The log shows them last first: 42 then 3.
    collection->next = nullptr;  // the index gives no object
    Client::invokeById(7, DISPATCH_PROPERTYPUT, target->comPtr(), 3, 42);
    EXPECT_EQ(log,
              "target get 7 () named 0\n"
              "collection get 0 (3) named 0\n"
              "target put 7 (42,3) named 1\n");
    EXPECT_EQ(collection->refCount(), 1);
    log.clear();
    // With a single value no read happens at all.
    Client::invokeById(7, DISPATCH_PROPERTYPUT, target->comPtr(), 42);  // one value: a plain assignment
    EXPECT_EQ(log, "target put 7 (42) named 1\n");
    for (Node* n : {target, collection, element}) n->Release();
}

TEST(Client, DrivesARealAutomationObjectByName) {
    // Creates the system's in-process dictionary from its ProgID and drives it by member name.
    IDispatch* dict = Client::createObject("Scripting.Dictionary", CLSCTX_INPROC_SERVER);
    ASSERT_NE(dict, nullptr);
    Client::invokeByName(dict, "Add", DISPATCH_METHOD, std::string("k\xC3\xA9y"), std::string("v\xC3\xA4lue"));
    Client::invokeByName(dict, "Add", DISPATCH_METHOD, std::string("n"), 42);
    Variant count = Client::invokeByName(dict, "Count", DISPATCH_PROPERTYGET);
    EXPECT_EQ(count.toString(), "2");
    Variant item = Client::invokeByName(dict, "Item", DISPATCH_PROPERTYGET, std::string("k\xC3\xA9y"));
    EXPECT_EQ(item.toString(), "v\xC3\xA4lue");
    // Clears the result so the text the dictionary returned is freed.
    Core::clearVariant(&item);
    Variant exists = Client::invokeByName(dict, "Exists", DISPATCH_METHOD, std::string("nope"));
    EXPECT_EQ(exists.vt, VT_BOOL);
    EXPECT_EQ(exists.boolVal, VARIANT_FALSE);

    // Because obj now owns the reference, dict is never released by the test, and obj can still be
    // used through the raw pointer.
    DispatchObject obj(dict);  // takes over the reference
    // Key first, then value: an indexed assignment of 7 to the entry "n".
    obj.set("Item", std::string("n"), 7);  // keyed assignment
    Variant n = Client::invokeByName(dict, "Item", DISPATCH_PROPERTYGET, std::string("n"));
    EXPECT_EQ(n.toString(), "7");

    try {
        Client::invokeByName(dict, "NoSuchMember", DISPATCH_METHOD);
        FAIL();
    } catch (const MissingMemberException& e) {
        // The type's name and the member's are joined with nothing in between.
        EXPECT_EQ(e.msg, "IDictionaryNoSuchMember");  // its type's name, then the member's
    }
}

TEST(Client, CreatesByClassTextOrProgId) {
    // The dictionary's class, with and without braces.
    CLSID clsid;
    // Gets the dictionary's CLSID so that both of createObject's text forms can be tried.
    ASSERT_EQ(CLSIDFromProgID(L"Scripting.Dictionary", &clsid), S_OK);
    std::string text = Core::guidToText(clsid);
    // guidToText gives the braced form, and substr(1, size - 2) drops the first and last
    // characters, which are the braces.
    for (const std::string& t : {text, text.substr(1, text.size() - 2)}) {
        IDispatch* d = Client::createObject(t, CLSCTX_INPROC_SERVER);
        EXPECT_NE(d, nullptr) << t;
        Core::releaseObject(d);
    }
    // An unknown ProgID gives a null pointer rather than an exception.
    EXPECT_EQ(Client::createObject("No.Such.ProgId", CLSCTX_INPROC_SERVER), nullptr);
}

namespace {

// A document stand-in with one connection point, to drive the sink directly.
struct Point : Implements<IConnectionPoint> {
    // Holds the reference that QueryInterface added in Advise. It is given back by Unadvise or by
    // the destructor, whichever comes first.
    IDispatch* sink = nullptr;
    bool refuseAdvise = false;
    bool zeroCookie = false;  // accepts the sink but hands out no cookie
    Point() : Implements<IConnectionPoint>(IID_IConnectionPoint) {}
    ~Point() override {
        if (sink) sink->Release();
    }
    // Reports the HTML document events interface, the one FindConnectionPoint accepts.
    HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override {
        *iid = DIID_HTMLDocumentEventsId;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Advise(IUnknown* u, DWORD* cookie) override {
        if (refuseAdvise) return E_FAIL;
        u->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&sink));
        *cookie = zeroCookie ? 0 : 1;
        return S_OK;
    }
    // Ignores the cookie, since there is only ever one sink.
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override {
        if (sink) sink->Release();
        sink = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }
};

struct Container : Implements<IConnectionPointContainer> {
    // Created with a count of 1 owned by the container; the destructor gives it back.
    Point* point = new Point;
    bool hasPoint = true;
    bool nullPoint = false;  // finds the point but gives none
    Container() : Implements<IConnectionPointContainer>(IID_IConnectionPointContainer) {}
    ~Container() override { point->Release(); }
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
    // Clears out first, so every failure path leaves a null pointer. Another interface, or
    // hasPoint false, gives CONNECT_E_NOCONNECTION. With nullPoint set it reports success without
    // a point.
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** out) override {
        *out = nullptr;
        if (!hasPoint || !IsEqualIID(iid, DIID_HTMLDocumentEventsId)) return CONNECT_E_NOCONNECTION;
        if (nullPoint) return S_OK;
        // The reference handed to the caller; the caller must release it.
        point->AddRef();
        *out = point;
        return S_OK;
    }
};

}  // namespace

TEST(EventSink, ContextMenuEventReachesItsHandler) {
    auto* doc = new Container;
    // Creating the provider advises the point, which fills doc->point->sink.
    EventProvider* sink = EventProvider::create(doc);
    ASSERT_NE(doc->point->sink, nullptr);
    int calls = 0;
    sink->bindHandler("OnContextMenu", [&] {
        ++calls;
        return VARIANT_BOOL(VARIANT_FALSE);
    });
    DISPID a, b;
    // Name lookup ignores case: both spellings, and "OnContextMenu" at binding, give the same id.
    ASSERT_TRUE(sink->findDispId("oncontextmenu", a));
    ASSERT_TRUE(sink->findDispId("ONCONTEXTMENU", b));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, 1023);
    // Read from the interface's registered type library, like every member.
    DISPID click;
    ASSERT_TRUE(sink->findDispId("OnClick", click));
    EXPECT_EQ(click, -600);

    DISPPARAMS none{};
    Variant result;
    // Invokes through the very pointer the connection point received, as the document would when
    // firing an event.
    EXPECT_EQ(doc->point->sink->Invoke(a, IID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr), S_OK);
    EXPECT_EQ(result.vt, VT_BOOL);
    EXPECT_EQ(result.boolVal, VARIANT_FALSE);
    // A null result slot still runs the handler; the handler's answer is simply dropped.
    EXPECT_EQ(doc->point->sink->Invoke(a, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(calls, 2);
    // An id with no bound handler is refused with DISP_E_MEMBERNOTFOUND.
    EXPECT_EQ(doc->point->sink->Invoke(4242, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);

    // A handler that declares an argument the event does not supply is not called.
    EventProvider::Handler oneArg;
    oneArg.argumentKinds = {VT_I4};
    oneArg.call = [&](std::vector<Variant>&, Variant&) { ++calls; };
    sink->bindHandlerById(77, oneArg);
    // The event supplies 0 arguments against 1 declared, so the result is DISP_E_BADPARAMCOUNT and
    // calls stays 2.
    EXPECT_EQ(doc->point->sink->Invoke(77, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
              DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(calls, 2);
    Variant arg = Variant::fromInt(VT_I4, 5);
    // Fields in order: the argument array, named-id array, argument count, named count.
    DISPPARAMS one{&arg, nullptr, 1, 0};
    int seen = 0;
    oneArg.call = [&](std::vector<Variant>& args, Variant&) { seen = args[0].lVal; };
    // Binding the same id again replaces the previous handler: seen is set and calls is not.
    sink->bindHandlerById(77, oneArg);
    EXPECT_EQ(doc->point->sink->Invoke(77, IID_NULL, 0, DISPATCH_METHOD, &one, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(seen, 5);

    // The result takes the declared kind; one that does not convert is zero.
    for (auto [given, expected] : {std::pair{"12", 12}, std::pair{"not a number", 0}}) {
        EventProvider::Handler answers;
        // The handler answers with a BSTR. "12" converts to VT_I4 12, while "not a number" gives
        // VT_I4 0.
        answers.resultKind = VT_I4;
        answers.call = [given = given](std::vector<Variant>&, Variant& r) { r = Variant::fromText(VT_BSTR, given); };
        sink->bindHandlerById(79, answers);
        Variant answer;
        EXPECT_EQ(doc->point->sink->Invoke(79, IID_NULL, 0, DISPATCH_METHOD, &none, &answer, nullptr, nullptr), S_OK)
            << given;
        EXPECT_EQ(answer.vt, VT_I4);
        EXPECT_EQ(answer.lVal, expected);
    }

    try {
        // A name missing from the type library throws, and the message names the interface type.
        sink->bindHandler("OnNothing", [] { return VARIANT_BOOL(0); });
        FAIL();
    } catch (const kit::kithelper::IllegalArgumentException& e) {
        EXPECT_EQ(e.msg, "Member 'OnNothing' not found in type 'HTMLDocumentEvents'.");
    }

    sink->Release();  // the connection point still holds the sink
    doc->Release();  // the point unadvises and lets it go
}

TEST(EventSink, ArgumentsAreReleasedOnEveryWayOut) {
    // The first argument holds a reference the sink must give back whether
    // the second one fails to convert or the handler throws.
    struct Case {
        const char* what;
        const char* second;
        bool throws;
        HRESULT expected;
        LONG received;  // the second argument as the handler saw it
    };
    Init::initialize();
    const Case cases[] = {
        {"converted and called", "12", false, S_OK, 12},
        {"second argument does not convert: called with zero", "not a number", false, S_OK, 0},
        {"handler throws", "12", true, E_FAIL, 12},
    };
    // One container and one sink serve all the cases; each case binds id 78 again.
    auto* doc = new Container;
    EventProvider* sink = EventProvider::create(doc);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* held = new Recorder;
        EventProvider::Handler two;
        // The handler declares an object followed by an integer.
        two.argumentKinds = {VT_UNKNOWN, VT_I4};
        int calls = 0;
        two.call = [&](std::vector<Variant>& args, Variant&) {
            ++calls;
            EXPECT_EQ(args[0].vt, VT_UNKNOWN);
            EXPECT_EQ(args[0].punkVal, static_cast<IUnknown*>(held->comPtr()));
            EXPECT_EQ(args[1].vt, VT_I4);
            EXPECT_EQ(args[1].lVal, c.received);
            if (c.throws) throw std::runtime_error("handler failed");
        };
        sink->bindHandlerById(78, two);
        // given[1] is the first argument and given[0] the second, because arguments are passed
        // last first.
        Variant given[2];  // last first
        given[0] = Variant::fromText(VT_BSTR, c.second);
        given[1].vt = VT_UNKNOWN;
        // No AddRef here. A count of 1 after Invoke therefore shows that any reference the sink
        // took while converting was dropped, whether the handler returned or threw.
        given[1].punkVal = held->comPtr();
        DISPPARAMS params{given, nullptr, 2, 0};
        EXPECT_EQ(doc->point->sink->Invoke(78, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
                  c.expected);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(held->refCount(), 1);
        // Only the text needs clearing; given[1] holds no reference of its own.
        Core::clearVariant(&given[0]);
        held->Release();
    }
    sink->Release();
    doc->Release();
}

TEST(EventSink, ConnectionErrors) {
    auto* noPoint = new Container;
    // No point for the interface: create throws IllegalArgumentException.
    noPoint->hasPoint = false;
    try {
        EventProvider::create(noPoint);
        FAIL();
    } catch (const kit::kithelper::IllegalArgumentException& e) {
        EXPECT_EQ(e.msg, "Source object does not expose 'HTMLDocumentEvents' event interface.");
    }
    noPoint->Release();

    auto* refusing = new Container;
    // The point is found but Advise fails: create throws InvalidOperationException.
    refusing->point->refuseAdvise = true;
    try {
        EventProvider::create(refusing);
        FAIL();
    } catch (const vexa::core::InvalidOperationException& e) {
        EXPECT_EQ(e.msg, "Could not Advise() the event interface 'HTMLDocumentEvents'.");
    }
    refusing->Release();

    // A point found as null, or an advice without a cookie, is no connection.
    for (bool nullPoint : {true, false}) {
        auto* odd = new Container;
        odd->nullPoint = nullPoint;
        // Exactly one oddity per pass: either the point is found as null, or the advice succeeds
        // with cookie 0.
        odd->point->zeroCookie = !nullPoint;
        try {
            EventProvider::create(odd);
            FAIL() << nullPoint;
        } catch (const kit::kithelper::IllegalArgumentException& e) {
            EXPECT_EQ(e.msg, "Connection point for event interface 'this.HTMLDocumentEvents' cannot be created.");
        }
        // Any reference to the point taken during create has been dropped. In the cookie-0 case
        // the sink stays with the point until the point's destructor runs.
        EXPECT_EQ(odd->point->refCount(), 1) << nullPoint;  // the container's own reference only
        odd->Release();
    }

    auto* plain = new Recorder;
    // A plain dispatch object is no connection-point container, so create throws
    // InvalidCastException.
    EXPECT_THROW(EventProvider::create(plain), vexa::core::InvalidCastException);
    plain->Release();
}

namespace {

// HKEY_CLASSES_ROOT of this process redirected to a private key, in which a
// test registers the event interface's type library as it likes.
class PrivateClassesRoot {
public:
    // The path includes the process id, so parallel runs do not share keys. A tree left by an
    // earlier run is deleted first. ready() is true only if both creating the key and overriding
    // the classes root succeeded.
    PrivateClassesRoot() {
        path_ = L"Software\\Quillory tests\\classes " + std::to_wstring(GetCurrentProcessId());
        RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
        RegCreateKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &root_, nullptr);
        overridden_ = root_ && RegOverridePredefKey(HKEY_CLASSES_ROOT, root_) == ERROR_SUCCESS;
    }
    // The override is undone before the key is closed and deleted, so the classes root never
    // points at a removed key.
    ~PrivateClassesRoot() {
        RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
        if (root_) RegCloseKey(root_);
        RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
    }
    PrivateClassesRoot(const PrivateClassesRoot&) = delete;
    PrivateClassesRoot& operator=(const PrivateClassesRoot&) = delete;
    bool ready() const { return overridden_; }

    // Sets a text value (empty name: the default value), creating the key.
    void set(const std::wstring& key, const wchar_t* name, const std::wstring& value) {
        HKEY k = nullptr;
        ASSERT_EQ(RegCreateKeyExW(root_, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        // The size counts the terminating null, in bytes: "4.0" is 4 wchar_t, which is 8 bytes.
        RegSetValueExW(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(k);
    }
    // A null subkey deletes every subkey and value under root_ while keeping root_ itself, so the
    // override stays in place.
    void clear() { RegDeleteTreeW(root_, nullptr); }

private:
    std::wstring path_;
    HKEY root_ = nullptr;
    bool overridden_ = false;
};

// Joins the system directory and a file name; a file that does not exist gives a path all the
// same.
std::wstring systemFile(const wchar_t* name) {
    wchar_t dir[MAX_PATH] = {};
    GetSystemDirectoryW(dir, MAX_PATH);
    return std::wstring(dir) + L"\\" + name;
}

}  // namespace

// Member ids come from the type library that the registry names for the
// interface: Interface\{iid}\TypeLib gives the library and its version,
// TypeLib\{library}\{version}\0\<platform> its file. Any missing piece
// leaves no names, and then no name binds; a table left empty is looked up
// again at the next binding.
TEST(EventSink, MemberIdsComeFromTheRegisteredTypeLibrary) {
    Init::initialize();
    const std::wstring interfaceKey = L"Interface\\{3050f260-98b5-11cf-bb82-00aa00bdce0b}\\TypeLib";
    const std::wstring library = L"{3050F1C5-98B5-11CF-BB82-00AA00BDCE0B}";
    // Ends with a backslash so that each layout can append its platform name.
    const std::wstring libraryKey = L"TypeLib\\" + library + L"\\4.0\\0\\";
    const std::wstring mshtml = systemFile(L"mshtml.tlb");
    ASSERT_NE(GetFileAttributesW(mshtml.c_str()), INVALID_FILE_ATTRIBUTES) << "the system's HTML type library";
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring notALibrary =
        std::wstring(temp) + L"quillory-not-a-library-" + std::to_wstring(GetCurrentProcessId()) + L".tlb";
    {
        HANDLE f = CreateFileW(notALibrary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        // Ten bytes, the length of "plain text": a file that exists but is no type library.
        WriteFile(f, "plain text", 10, &written, nullptr);
        CloseHandle(f);
    }
    // Declared after notALibrary, so it is destroyed first and deletes the file on every way out
    // of the test, ASSERT returns included.
    struct RemoveFile {
        const std::wstring& path;
        ~RemoveFile() { DeleteFileW(path.c_str()); }
    } removeFile{notALibrary};
    const std::wstring otherLibrary = systemFile(L"stdole2.tlb");  // a library without the interface

    PrivateClassesRoot classes;
    ASSERT_TRUE(classes.ready());

    struct Layout {
        const char* what;
        bool interfaceEntry;
        const wchar_t* version;
        const wchar_t* platform;
        std::wstring file;
        bool found;
    };
    // Only the two complete layouts give names; every missing or wrong piece gives an empty table.
    const Layout layouts[] = {
        {"Win32 entry", true, L"4.0", L"Win32", mshtml, true},
        {"win64 entry", true, L"4.0", L"win64", mshtml, true},
        {"interface not registered", false, L"4.0", L"Win32", mshtml, false},
        {"no version", true, L"", L"Win32", mshtml, false},
        {"another version than the library's", true, L"9.9", L"Win32", mshtml, false},
        {"file missing", true, L"4.0", L"Win32", systemFile(L"no such library.tlb"), false},
        {"file not a type library", true, L"4.0", L"Win32", notALibrary, false},
        {"library without the interface", true, L"4.0", L"Win32", otherLibrary, false},
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.what);
        // Starts each layout from an empty root, so nothing from the previous layout can satisfy
        // the lookup.
        classes.clear();
        if (l.interfaceEntry) {
            classes.set(interfaceKey, nullptr, library);
            // An empty version string means no Version value is written at all.
            if (*l.version) classes.set(interfaceKey, L"Version", l.version);
        }
        // The file entry is written in every layout, even when the interface entry is missing.
        classes.set(libraryKey + l.platform, nullptr, l.file);
        auto ids = EventProvider::loadMemberIds(DIID_HTMLDocumentEventsId);
        // The count check comes first, so operator[] never inserts a key into a table that should
        // be empty.
        EXPECT_EQ(ids.count("oncontextmenu") == 1 && ids["oncontextmenu"] == 1023, l.found);
        if (l.found) {
            EXPECT_EQ(ids["onclick"], -600);
        } else {
            EXPECT_TRUE(ids.empty());
        }
    }

    // Nothing registered: even the context-menu event is unknown.
    classes.clear();
    auto* doc = new Container;
    // Creation succeeds without a type library; only name lookups fail.
    EventProvider* sink = EventProvider::create(doc);
    DISPID id = 0;
    EXPECT_FALSE(sink->findDispId("oncontextmenu", id));
    // A failed lookup also sets the id to DISPID_UNKNOWN.
    EXPECT_EQ(id, DISPID_UNKNOWN);
    try {
        sink->bindHandler("OnContextMenu", [] { return VARIANT_BOOL(VARIANT_FALSE); });
        // ADD_FAILURE instead of FAIL, so the test goes on and still releases the sink and the
        // document.
        ADD_FAILURE() << "bound without a type library";
    } catch (const kit::kithelper::IllegalArgumentException& e) {
        EXPECT_EQ(e.msg, "Member 'OnContextMenu' not found in type 'HTMLDocumentEvents'.");
    }
    // Registered afterwards: the same sink finds it at the next binding.
    classes.set(interfaceKey, nullptr, library);
    classes.set(interfaceKey, L"Version", L"4.0");
    classes.set(libraryKey + L"Win32", nullptr, mshtml);
    // The table left empty at the first binding is read again now, so the name binds on the same
    // sink.
    EXPECT_NO_THROW(sink->bindHandler("OnContextMenu", [] { return VARIANT_BOOL(VARIANT_FALSE); }));
    EXPECT_TRUE(sink->findDispId("oncontextmenu", id));
    EXPECT_EQ(id, 1023);
    sink->Release();
    doc->Release();
}
