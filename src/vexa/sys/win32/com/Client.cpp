/*
 * Turns C++ values into VARIANT arguments, runs late-bound IDispatch calls and implements the sink
 * for a document's HTMLDocumentEvents. A call by name resolves the id through GetIDsOfNames and
 * goes on as a call by id; both clear the argument Variants on every way out, so a caller never
 * clears them again. A property put with two or more arguments is first tried as an indexed
 * assignment through the member's collection. The sink connects to a source's connection point,
 * maps event names to ids read from the interface's type library, caches that map on first lookup
 * and hands each incoming Invoke to the handler bound to its id.
 */
#include "vexa/sys/win32/com/Client.h"

#include <utility>

#include <oleauto.h>

#include <algorithm>

#include "kit/kithelper/Scopes.h"
#include "kit/kithelper/exceptions.h"
#include "vexa/sys/win32/Registry.h"
#include "vexa/text/convert/Utf.h"

namespace vexa::sys::win32::com {

using kit::kithelper::IllegalArgumentException;
using text::convert::Utf;

// ---- argument conversion ---------------------------------------------------

namespace detail {
namespace {
// Builds a Variant of kind `vt` and lets `fill` set the matching union member; most overloads
// below go through it.
template <typename F>
Variant kind(VARTYPE vt, F&& fill) {
    Variant v;
    v.vt = vt;
    fill(v);
    return v;
}
}  // namespace

Variant toArg(bool b) {
    return kind(VT_BOOL, [&](Variant& v) { v.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE; });
}
Variant toArg(unsigned char x) {
    return kind(VT_UI1, [&](Variant& v) { v.bVal = x; });
}
Variant toArg(signed char x) {
    return kind(VT_I1, [&](Variant& v) { v.cVal = static_cast<CHAR>(x); });
}
Variant toArg(unsigned short x) {
    return kind(VT_UI2, [&](Variant& v) { v.uiVal = x; });
}
Variant toArg(short x) {
    return kind(VT_I2, [&](Variant& v) { v.iVal = x; });
}
Variant toArg(unsigned int x) {
    return kind(VT_UI4, [&](Variant& v) { v.ulVal = x; });
}
Variant toArg(int x) { return Variant::fromInt(VT_I4, x); }
Variant toArg(unsigned long x) {
    // unsigned long is 32 bits on Windows, so it shares VT_UI4 with unsigned int.
    return kind(VT_UI4, [&](Variant& v) { v.ulVal = static_cast<ULONG>(x); });
}
// long is 32 bits on Windows, so it goes as VT_I4 like int.
Variant toArg(long x) { return Variant::fromInt(VT_I4, static_cast<int32_t>(x)); }
Variant toArg(unsigned long long x) {
    return kind(VT_UI8, [&](Variant& v) { v.ullVal = x; });
}
Variant toArg(long long x) {
    return kind(VT_I8, [&](Variant& v) { v.llVal = x; });
}
Variant toArg(float x) {
    return kind(VT_R4, [&](Variant& v) { v.fltVal = x; });
}
Variant toArg(double x) {
    return kind(VT_R8, [&](Variant& v) { v.dblVal = x; });
}
Variant toArg(const std::string& s) { return Variant::fromText(VT_BSTR, s); }
Variant toArg(std::string_view s) { return Variant::fromText(VT_BSTR, s); }
// A null pointer is taken as empty text, which becomes a null BSTR.
Variant toArg(const char* s) { return Variant::fromText(VT_BSTR, s ? std::string_view(s) : std::string_view()); }
Variant toArg(IDispatch* p) {
    return kind(VT_DISPATCH, [&](Variant& v) {
        v.pdispVal = p;
        // The Variant holds its own reference, which clearing the argument gives back; the caller
        // keeps its own.
        if (p) p->AddRef();
    });
}
Variant toArg(IUnknown* p) {
    return kind(VT_UNKNOWN, [&](Variant& v) {
        v.punkVal = p;
        if (p) p->AddRef();
    });
}
// The exact root class only: the deleted template takes every derived class.
Variant toArg(kit::Object& o) {
    // Only the address travels, as VT_BYREF with no element type; clearing the argument leaves the
    // object alone, so it must outlive the call.
    return kind(VT_BYREF, [&](Variant& v) { v.byref = &o; });
}
Variant toArg(Variant* p) {
    // The callee reads and may write the caller's Variant in place; clearing the argument does not
    // clear the one pointed to.
    return kind(VT_BYREF | VT_VARIANT, [&](Variant& v) { v.pvarVal = p; });
}
// The call clears its argument Variants, which destroys an array they hold:
// the Variant holds a copy, and the caller's array stays the caller's.
Variant toArg(SAFEARRAY* p) {
    SAFEARRAY* copy = nullptr;
    // A null array passes as a null parray; a failed copy raises COMException with the HRESULT as
    // its errorCode.
    if (p) {
        if (const HRESULT hr = SafeArrayCopy(p, &copy); FAILED(hr)) {
            core::COMException e("The array argument could not be copied");
            e.errorCode = static_cast<int32_t>(hr);
            throw e;
        }
    }
    return kind(VT_ARRAY | VT_VARIANT, [&](Variant& v) { v.parray = copy; });
}
}  // namespace detail

// ---- invocation ------------------------------------------------------------

namespace {

// Clears argument Variants when the scope ends.
auto clearArgs(std::vector<Variant>& args) {
    // The guard keeps a reference to the vector, so it must end before the vector does.
    return kit::kithelper::OnExit([&args] {
        for (auto& v : args) Core::clearVariant(&v);
    });
}

// One Invoke with the arguments given in argument order; nothing is cleared.
Variant invokeRaw(DISPID member, WORD flags, IDispatch* target, const Variant* args, size_t count) {
    // Copies only the VARIANT structs, not what they own; the caller's Variants keep ownership.
    // Arguments (a, b, c) go as rgvarg [c, b, a].
    std::vector<VARIANTARG> reversed(args, args + count);
    std::reverse(reversed.begin(), reversed.end());  // Invoke takes the last argument first
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{};
    params.rgvarg = reversed.empty() ? nullptr : reversed.data();
    params.cArgs = static_cast<UINT>(reversed.size());
    // A property put must name its value argument DISPID_PROPERTYPUT; a put with no arguments
    // sends no named argument.
    if (!reversed.empty() && (flags & DISPATCH_PROPERTYPUT)) {
        params.rgdispidNamedArgs = &named;
        params.cNamedArgs = 1;
    }
    Variant result;
    EXCEPINFO info{};
    // A null target answers an empty result; Invoke's HRESULT is not looked at, so a failed call
    // also answers whatever result holds.
    if (target) target->Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, &result, &info, nullptr);
    // The exception record's texts are ours to free, whatever the call did.
    const OwnedBstr source = OwnedBstr::adopt(info.bstrSource);
    const OwnedBstr description = OwnedBstr::adopt(info.bstrDescription);
    const OwnedBstr helpFile = OwnedBstr::adopt(info.bstrHelpFile);
    return result;
}

// Borrows the pointer: it stays valid only while `v` is not cleared.
IDispatch* objectOf(Variant& v) { return v.vt == VT_DISPATCH ? v.pdispVal : nullptr; }

// The type's name from its first type info, or empty when the object offers none; fromBstr frees
// the name.
std::string typeNameOf(IDispatch* target) {
    ComRef<ITypeInfo> info;
    if (FAILED(target->GetTypeInfo(0, LOCALE_USER_DEFAULT, info.put())) || !info) return {};
    BSTR name = nullptr;
    if (FAILED(info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr))) return {};
    return Core::fromBstr(name);
}

}  // namespace

Variant Client::invokeByIdArgs(DISPID member, WORD flags, IDispatch* target, std::vector<Variant>& args) {
    const auto clear = clearArgs(args);  // also when something below throws

    // Indexed assignment: obj.Member(index) = values.
    if ((flags & DISPATCH_PROPERTYPUT) && args.size() >= 2) {
        // Example: Cells(3) = "x" with args [3, "x"] reads Cells, asks its default member for item
        // 3 and puts "x" into that item's default member; only the first argument is the index.
        Variant prop = invokeRaw(member, DISPATCH_PROPERTYGET, target, nullptr, 0);
        if (IDispatch* collection = objectOf(prop)) {
            Variant item = invokeRaw(DISPID_VALUE, DISPATCH_PROPERTYGET, collection, args.data(), 1);
            if (IDispatch* element = objectOf(item)) {
                Variant r = invokeRaw(DISPID_VALUE, DISPATCH_PROPERTYPUT, element, args.data() + 1, args.size() - 1);
                // invokeRaw clears nothing, so the item and the collection it returned are given
                // back here, after the put has used them.
                Core::clearVariant(&item);
                Core::clearVariant(&prop);
                return r;
            }
            Core::clearVariant(&item);
        }
        Core::clearVariant(&prop);
    }
    // When the member or its item is not an object, the whole call goes to the member as an
    // ordinary call with every argument.
    return invokeRaw(member, flags, target, args.data(), args.size());
}

Variant Client::invokeByNameArgs(IDispatch* target, std::string_view member, WORD flags, std::vector<Variant>& args) {
    // Consumed on every way out: a null target, a name that cannot be made a
    // system string (which raises), an unknown member, or the call itself.
    const auto clear = clearArgs(args);
    if (!target) throw core::ArgumentNullException("target");
    OwnedBstr name(member);
    DISPID id = DISPID_UNKNOWN;
    // One name and no parameter names, so exactly one id is filled.
    HRESULT hr = target->GetIDsOfNames(IID_NULL, name.address(), 1, LOCALE_USER_DEFAULT, &id);
    // With no type name the message is just the member name.
    if (FAILED(hr) || id == DISPID_UNKNOWN) throw MissingMemberException(typeNameOf(target) + std::string(member));
    return invokeByIdArgs(id, flags, target, args);
}

IDispatch* Client::createObject(std::string_view classText, DWORD context) {
    CLSID clsid;
    try {
        // Any text with a dash is taken as a class identifier; only text parseGuid refuses goes on
        // as a ProgID.
        clsid = Core::parseGuid(classText);
    } catch (const core::FormatException&) {
        auto progId = Utf::toUtf16z(classText);
        // A text that cannot be converted to UTF-16 names nothing and answers null.
        if (progId.isNull() || FAILED(CLSIDFromProgID(progId.wide(), &clsid))) return nullptr;
    }
    // The caller owns the returned reference; a failed creation detaches a null pointer.
    return static_cast<IDispatch*>(Core::createInstance(clsid, context, IID_IDispatch).detach());
}

// ---- EventProvider ---------------------------------------------------------

namespace {
constexpr const char* InterfaceName = "HTMLDocumentEvents";

// Only ASCII letters change, so the bytes of other UTF-8 characters stay as they are.
std::string lowerAscii(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}
}  // namespace

EventProvider::EventProvider() : Implements<HTMLDocumentEvents>(DIID_HTMLDocumentEventsId) {}

EventProvider::~EventProvider() { disconnect(); }

void EventProvider::disconnect() {
    // Needs both a point and a cookie; after one run both are empty, so a second call does
    // nothing.
    if (connectionPoint_ && cookie_) {
        // Taken first: Unadvise releases the connection's reference to this sink.
        const ComRef<IConnectionPoint> point = std::move(connectionPoint_);
        const DWORD cookie = std::exchange(cookie_, 0);
        point->Unadvise(cookie);
    }
}

EventProvider* EventProvider::create(IUnknown* source) {
    // The sink's one reference goes if connecting throws: nothing is left connected.
    auto sink = ComRef<EventProvider>::adopt(new EventProvider);
    sink->connect(source);
    return sink.detach();
}

void EventProvider::connect(IUnknown* source) {
    {
        // Raises ArgumentNullException for a null source and InvalidCastException for one that has
        // no connection points.
        const ComRef<IConnectionPointContainer> container = Core::castToConnectionPointContainer(source);
        if (FAILED(container->FindConnectionPoint(DIID_HTMLDocumentEventsId, connectionPoint_.put())))
            throw IllegalArgumentException(std::string("Source object does not expose '") + InterfaceName +
                                           "' event interface.");
        // A point found as null is not advised: the check below reports it.
        if (connectionPoint_ && FAILED(connectionPoint_->Advise(static_cast<IDispatch*>(comPtr()), &cookie_))) {
            cookie_ = 0;
            connectionPoint_.reset();
            throw core::InvalidOperationException(std::string("Could not Advise() the event interface '") +
                                                  InterfaceName + "'.");
        }
    }
    // The container has been released with its block; a point found as null, or an Advise that
    // left a zero cookie, ends here.
    if (!connectionPoint_ || !cookie_) {
        connectionPoint_.reset();
        throw IllegalArgumentException(std::string("Connection point for event interface 'this.") + InterfaceName +
                                       "' cannot be created.");
    }
}

// Every registry or type-library failure answers an empty map instead of raising.
std::map<std::string, DISPID> EventProvider::loadMemberIds(const GUID& iid) {
    std::map<std::string, DISPID> ids;
    auto root = Registry::classesRoot();
    auto itf = root->openSubKey("Interface\\" + Core::guidToText(iid), false);
    if (!itf) return ids;
    // The interface's TypeLib key holds the library id as its default value and the version in
    // Version; both are needed.
    auto tlbKey = itf->openSubKey("TypeLib", false);
    if (!tlbKey) return ids;
    std::string version = tlbKey->getStringValue("Version");
    std::string libId = tlbKey->getStringValue("");
    if (version.empty() || libId.empty()) return ids;
    auto lib = root->openSubKey("TypeLib\\" + libId, false);
    if (!lib) return ids;
    // A 64-bit process registers (and needs) the win64 library.
    std::string path;
    // The path is the default value of the version's 0 subkey for a platform; the first platform
    // with a non-empty path wins.
    for (const char* platform : {"win64", "Win32"}) {
        if (auto fileKey = lib->openSubKey(version + "\\0\\" + platform, false)) path = fileKey->getStringValue("");
        if (!path.empty()) break;
    }
    if (path.empty()) return ids;

    ComRef<ITypeLib> typeLib;
    // A library that cannot be loaded answers the empty map.
    if (FAILED(LoadTypeLib(Utf::toUtf16z(path).wide(), typeLib.put())) || !typeLib) return ids;
    ComRef<ITypeInfo> info;
    if (FAILED(typeLib->GetTypeInfoOfGuid(iid, info.put())) || !info) return ids;
    TYPEATTR* attr = nullptr;
    if (FAILED(info->GetTypeAttr(&attr)) || !attr) return ids;
    // Each function's memid keyed by its lower-cased name; a later name that lowers to the same
    // key replaces the earlier id.
    for (UINT i = 0; i < attr->cFuncs; ++i) {
        FUNCDESC* desc = nullptr;
        // A function description that cannot be read is skipped, not fatal.
        if (FAILED(info->GetFuncDesc(i, &desc)) || !desc) continue;
        BSTR name = nullptr;
        if (SUCCEEDED(info->GetDocumentation(desc->memid, &name, nullptr, nullptr, nullptr)) && name)
            ids[lowerAscii(Core::fromBstr(name))] = desc->memid;
        // Descriptions and the type attribute go back to the type info they came from.
        info->ReleaseFuncDesc(desc);
    }
    info->ReleaseTypeAttr(attr);
    return ids;
}

bool EventProvider::findDispId(std::string_view name, DISPID& id) {
    id = DISPID_UNKNOWN;
    // An empty cache is loaded again on each lookup, so a type library that could not be read is
    // tried every time.
    if (dispIdCache_.empty()) dispIdCache_ = loadMemberIds(DIID_HTMLDocumentEventsId);
    // Lower-cased like the keys, so onclick and onClick find the same id.
    std::string key = lowerAscii(name);
    auto it = dispIdCache_.find(key);
    if (it != dispIdCache_.end()) {
        id = it->second;
        return true;
    }
    return false;
}

void EventProvider::bindHandler(std::string_view name, Handler handler) {
    DISPID id;
    if (!findDispId(name, id))
        throw IllegalArgumentException("Member '" + std::string(name) + "' not found in type '" + InterfaceName + "'.");
    bindHandlerById(id, std::move(handler));
}

void EventProvider::bindHandler(std::string_view name, std::function<VARIANT_BOOL()> handler) {
    Handler h;
    h.resultKind = VT_BOOL;
    // A handler with no declared arguments whose answer is already VT_BOOL, so Invoke's result
    // conversion does not run for it.
    h.call = [fn = std::move(handler)](std::vector<Variant>&, Variant& result) {
        result.vt = VT_BOOL;
        result.boolVal = fn();
    };
    bindHandler(name, std::move(h));
}

// A second binding for the same id replaces the first.
void EventProvider::bindHandlerById(DISPID id, Handler handler) { handlers_[id] = std::move(handler); }

HRESULT EventProvider::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*, UINT*) {
    // The document calls in here; nothing may unwind back into it.
    try {
        auto it = handlers_.find(id);
        if (it == handlers_.end()) return DISP_E_MEMBERNOTFOUND;
        const Handler h = it->second;  // a handler may rebind its own id
        UINT given = params ? params->cArgs : 0;
        // Event arguments beyond the declared ones are ignored; only too few refuse the call.
        if (given < h.argumentKinds.size()) return DISP_E_BADPARAMCOUNT;

        std::vector<Variant> args(h.argumentKinds.size());
        const auto clear = clearArgs(args);  // on every way out: a refused conversion or a throwing handler too
        for (size_t i = 0; i < h.argumentKinds.size(); ++i) {
            // Declared argument i is rgvarg[given - 1 - i]: with three given, the first declared
            // comes from rgvarg[2].
            VARIANTARG& src = params->rgvarg[given - 1 - i];  // the arguments come last first
            VARTYPE want = h.argumentKinds[i];
            if (want == VT_VARIANT) {
                // VT_VARIANT takes the argument as it came, by-reference kinds included.
                VariantCopy(&args[i], &src);
            } else if (src.vt == (want | VT_BYREF) && src.pvarVal) {
                // A by-reference argument of the wanted kind is copied by value through its
                // pointer.
                VariantCopyInd(&args[i], &src);
            } else if (want == VT_UNKNOWN && src.vt == VT_DISPATCH) {
                VariantCopy(&args[i], &src);
                // An IDispatch pointer is also an IUnknown, so relabelling the copy keeps its
                // reference valid.
                args[i].vt = VT_UNKNOWN;
            } else if (FAILED(VariantChangeType(&args[i], &src, 0, want))) {
                // The handler is still called: it gets the declared kind with
                // a zero value (a null pointer for pointer kinds).
                Core::clearVariant(&args[i]);
                static_cast<VARIANT&>(args[i]) = VARIANT{};
                args[i].vt = want;
            }
        }

        Variant local;
        Variant out;
        // A handler with no call still answers: out stays empty and goes through the result
        // conversion below.
        if (h.call) h.call(args, out);
        // Without a caller slot the result lands in local and is cleared below.
        VARIANT* target = result ? result : &local;
        if (h.resultKind != VT_VOID) {
            // A result already of the declared kind passes as is; any other is converted in place.
            if (out.vt != h.resultKind && FAILED(VariantChangeType(&out, &out, 0, h.resultKind))) {
                // The event still counts as answered: the declared kind, zero.
                Core::clearVariant(&out);
                static_cast<VARIANT&>(out) = VARIANT{};
                out.vt = h.resultKind;
            }
            *target = out;  // ownership moves to the caller's VARIANT
        } else {
            // A VT_VOID handler's answer is dropped, and the caller's slot is left as it was.
            Core::clearVariant(&out);
        }
        Core::clearVariant(&local);

        // A handler's C++ true (1) reaches a by-reference boolean as VARIANT true.
        for (UINT i = 0; i < given; ++i) {
            VARIANTARG& a = params->rgvarg[i];
            if (a.vt == (VT_BYREF | VT_BOOL) && a.pboolVal && *a.pboolVal == 1) *a.pboolVal = VARIANT_TRUE;
        }
        return S_OK;
    } catch (...) {
        // An exception from a handler or a conversion becomes E_FAIL; the guard has already
        // cleared the argument copies.
        return E_FAIL;
    }
}

}  // namespace vexa::sys::win32::com
