// Late-bound calls through IDispatch, and the sink that receives a document's
// HTMLDocumentEvents.
//
// Arguments are ordinary values turned into VARIANTs by their exact type:
// bool, 8/16/32/64-bit signed and unsigned integers, float, double, UTF-8 text,
// IDispatch*, IUnknown*, a reference declared as kit::Object (its address, by
// reference), Variant* (by reference) and SAFEARRAY* (a copy, which the call
// destroys; the caller's array stays the caller's). Any other type, a class
// derived from kit::Object included, does not compile.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "vexa/core/Exception.h"
#include "vexa/sys/win32/com/Core.h"

namespace vexa::sys::win32::com {

// The object has no member of the name asked for. The message is the object's
// type name immediately followed by the member name; the two texts are left
// empty by the library (the message says it all).
using core::COMException;

class MissingMemberException : public COMException {
    QL_EXCEPTION(MissingMemberException, COMException)
public:
    virtual std::string getMemberName() const { return memberName; }
    std::string className;
    std::string memberName;
};

class MissingMethodException : public MissingMemberException {
    QL_EXCEPTION(MissingMethodException, MissingMemberException)
};

namespace detail {
template <typename T>
Variant toArg(T) = delete;  // only the listed types convert
Variant toArg(bool v);
Variant toArg(unsigned char v);
Variant toArg(signed char v);
Variant toArg(unsigned short v);
Variant toArg(short v);
Variant toArg(unsigned int v);
Variant toArg(int v);
Variant toArg(unsigned long v);
Variant toArg(long v);
Variant toArg(unsigned long long v);
Variant toArg(long long v);
Variant toArg(float v);
Variant toArg(double v);
Variant toArg(const std::string& v);
Variant toArg(std::string_view v);
Variant toArg(const char* v);
Variant toArg(IDispatch* v);
Variant toArg(IUnknown* v);
Variant toArg(kit::Object& v);
Variant toArg(Variant* v);
Variant toArg(SAFEARRAY* v);

// Converts the values into `args` (one slot each) in argument order; each is
// owned there as soon as it is made, so when a later conversion raises, the
// owner gives the earlier ones back.
template <typename... Args>
void toArgs(OwnedVariants& args, Args&&... values) {
    [[maybe_unused]] size_t next = 0;
    ((args[next++] = toArg(std::forward<Args>(values))), ...);
}
}  // namespace detail

class Client {
public:
    // Calls a member by id. The result belongs to the caller (clear it).
    // Failures of Invoke itself are not raised: the result stays empty.
    template <typename... Args>
    static Variant invokeById(DISPID member, WORD flags, IDispatch* target, Args&&... values) {
        OwnedVariants args(sizeof...(Args));
        detail::toArgs(args, std::forward<Args>(values)...);
        return invokeByIdArgs(member, flags, target, args.all());
    }

    // Calls a member by name: ArgumentNullException "target" for a null
    // target, MissingMemberException for an unknown name.
    template <typename... Args>
    static Variant invokeByName(IDispatch* target, std::string_view member, WORD flags, Args&&... values) {
        OwnedVariants args(sizeof...(Args));
        detail::toArgs(args, std::forward<Args>(values)...);
        return invokeByNameArgs(target, member, flags, args.all());
    }

    // The argument Variants are consumed (cleared) by the call.
    static Variant invokeByIdArgs(DISPID member, WORD flags, IDispatch* target, std::vector<Variant>& args);
    static Variant invokeByNameArgs(IDispatch* target, std::string_view member, WORD flags, std::vector<Variant>& args);

    // A class identifier text (with or without braces) or a ProgID; null when
    // it names nothing or creation fails.
    static IDispatch* createObject(std::string_view classText, DWORD context);
};

// Owns one IDispatch reference and assigns properties by name.
class DispatchObject : public kit::Object {
public:
    explicit DispatchObject(IDispatch* target) : target(target) {}  // takes over the reference
    ~DispatchObject() override {
        Core::releaseObject(target);
        target = nullptr;
    }
    DispatchObject(const DispatchObject&) = delete;
    DispatchObject& operator=(const DispatchObject&) = delete;

    template <typename... Args>
    Variant set(std::string_view member, Args&&... values) {
        return Client::invokeByName(target, member, DISPATCH_PROPERTYPUT, std::forward<Args>(values)...);
    }

    IDispatch* target;
};

// Receives the events of a document's HTMLDocumentEvents connection point and
// routes each to the handler bound to its member name.
class EventProvider : public Implements<HTMLDocumentEvents> {
public:
    // A handler with its declared VARIANT kinds. It receives the event's
    // arguments converted to `argumentKinds` (one that does not convert
    // arrives as its kind with a zero value) and, unless resultKind is
    // VT_VOID, sets the result (converted to resultKind afterwards; one that
    // does not convert is answered as resultKind with a zero value). An
    // event with fewer arguments than declared is answered
    // DISP_E_BADPARAMCOUNT without a call: there is nothing to read them from.
    struct Handler {
        VARTYPE resultKind = VT_VOID;
        std::vector<VARTYPE> argumentKinds;
        std::function<void(std::vector<Variant>& args, Variant& result)> call;
    };

    // Connects a new sink to the source's HTMLDocumentEvents. The sink starts
    // with one reference, the caller's; the connection point holds its own.
    static EventProvider* create(IUnknown* source);
    // Leaves the source's connection point (the connection otherwise keeps
    // the sink, and through it the source, alive); harmless when not connected.
    void disconnect();

    // Binds by member name, regardless of ASCII case; IllegalArgumentException
    // when the interface has no such member, and for every name when its
    // type library cannot be found or read.
    void bindHandler(std::string_view name, Handler handler);
    // The one form the system uses: no arguments, a VARIANT_BOOL answer.
    void bindHandler(std::string_view name, std::function<VARIANT_BOOL()> handler);
    void bindHandlerById(DISPID id, Handler handler);
    bool findDispId(std::string_view name, DISPID& id);

    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                                     UINT*) override;

    // Where the member names come from: the interface's type library, looked
    // up in the registry (separated for tests).
    static std::map<std::string, DISPID> loadMemberIds(const GUID& iid);

protected:
    ~EventProvider() override;

private:
    EventProvider();
    void connect(IUnknown* source);

    std::map<std::string, DISPID> dispIdCache_;
    std::map<DISPID, Handler> handlers_;
    kit::internal::win32::ComRef<IConnectionPoint> connectionPoint_;
    DWORD cookie_ = 0;
};

}  // namespace vexa::sys::win32::com
