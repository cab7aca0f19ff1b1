#pragma once

// Late binding from one table per interface. Each row names a member, its DISPID and thunks
// that convert VARIANTs and call the member through the interface's vtable, so a late-bound
// call runs exactly the code of the early-bound one. GetIDsOfNames and Invoke read the same
// rows, and the tests loop over them.
//
// An interface's table is an explicit specialisation of DispatchMembers<I>, declared in the
// header of the class that implements I and defined beside it, built from the row makers
// Property, PropertyWithRef, ReadOnlyProperty and Method.

#include "core/ComObject.h"
#include "core/Guard.h"

#include "OvAPI/OleInterfaces.h"

#include <cstdint>
#include <span>
#include <tuple>
#include <type_traits>
#include <utility>

namespace ov::com {

template <class I> struct DispMember {
    // Each thunk sets called once the conversions succeeded and the member itself ran, so
    // that Invoke tells a failing member from a badly typed argument.
    using Get = HRESULT (*)(I& object, VARIANT* result, bool& called);
    using Put = HRESULT (*)(I& object, VARIANT& value, bool& called);
    using Call = HRESULT (*)(I& object, DISPPARAMS& params, VARIANT* result,
                             std::uint32_t* argError, bool& called);

    const char* name;
    DISPID id;
    Get get;
    Put put;
    Put putref;
    Call call;
};

template <class I> std::span<const DispMember<I>> DispatchMembers();

// ---- VARIANT conversions of the member types ----

namespace dispatch_detail {

template <class T>
inline constexpr bool kIsInterface =
    std::conjunction_v<std::is_pointer<T>, std::is_class<std::remove_pointer_t<T>>>;

// The variant kind a scalar travels as. OLE_COLOR travels as a 32-bit signed integer, as
// automation clients pass colours, and is reinterpreted bit for bit.
template <class T> constexpr VARTYPE ScalarVarType() {
    if constexpr (std::is_same_v<T, VARIANT_BOOL>)
        return VT_BOOL;
    else if constexpr (std::is_same_v<T, double>)
        return VT_R8;
    else if constexpr (sizeof(T) == 2)
        return VT_I2;
    else
        return VT_I4;
}

template <class T> T ReadScalar(const VARIANT& v) {
    if constexpr (std::is_same_v<T, VARIANT_BOOL>)
        return v.boolVal;
    else if constexpr (std::is_same_v<T, double>)
        return v.dblVal;
    else if constexpr (sizeof(T) == 2)
        return static_cast<T>(v.iVal);
    else
        return static_cast<T>(v.lVal);
}

template <class T> void WriteScalar(VARIANT& v, T value) {
    v.vt = ScalarVarType<T>();
    if constexpr (std::is_same_v<T, VARIANT_BOOL>)
        v.boolVal = value;
    else if constexpr (std::is_same_v<T, double>)
        v.dblVal = value;
    else if constexpr (sizeof(T) == 2)
        v.iVal = static_cast<std::int16_t>(value);
    else
        v.lVal = static_cast<std::int32_t>(value);
}

// An in-parameter converted from a VARIANT; keeps what the conversion made alive for the call.
template <class T, class = void> class Arg {
public:
    HRESULT load(const VARIANT& v) {
        if (v.vt == ScalarVarType<T>()) {
            value_ = ReadScalar<T>(v);
            return S_OK;
        }
        if constexpr (std::is_same_v<T, std::uint32_t>) {
            if (v.vt == VT_UI4) {
                value_ = v.ulVal;
                return S_OK;
            }
        }
        VARIANT converted;
        VariantInit(&converted);
        HRESULT hr = VariantChangeType(&converted, &v, 0, ScalarVarType<T>());
        if (FAILED(hr))
            return hr;
        value_ = ReadScalar<T>(converted);
        return S_OK;
    }
    T value() const { return value_; }

private:
    T value_{};
};

template <> class Arg<BSTR> {
public:
    Arg() { VariantInit(&converted_); }
    Arg(const Arg&) = delete;
    Arg& operator=(const Arg&) = delete;
    ~Arg() { VariantClear(&converted_); }

    HRESULT load(const VARIANT& v) {
        if (v.vt == VT_BSTR) {
            value_ = v.bstrVal; // the caller keeps ownership
            return S_OK;
        }
        HRESULT hr = VariantChangeType(&converted_, &v, 0, VT_BSTR);
        if (FAILED(hr))
            return hr;
        value_ = converted_.bstrVal;
        return S_OK;
    }
    BSTR value() const { return value_; }

private:
    VARIANT converted_;
    BSTR value_ = nullptr;
};

template <class T> class Arg<T, std::enable_if_t<kIsInterface<T>>> {
    using Interface = std::remove_pointer_t<T>;

public:
    // Nothing (an empty variant or a null pointer) passes a null interface.
    HRESULT load(const VARIANT& v) {
        if (v.vt == VT_EMPTY)
            return S_OK;
        if (v.vt != VT_DISPATCH && v.vt != VT_UNKNOWN)
            return DISP_E_TYPEMISMATCH;
        if (!v.punkVal)
            return S_OK;
        if (FAILED(v.punkVal->QueryInterface(Interface::iid, held_.putVoid())))
            return DISP_E_TYPEMISMATCH;
        return S_OK;
    }
    T value() const { return held_.get(); }

private:
    ComPtr<Interface> held_;
};

// Stores a member's out value into the caller's result, handing over ownership; with no
// result the value is dropped.
template <class T> void StoreResult(T value, VARIANT* result) {
    if constexpr (std::is_same_v<T, BSTR>) {
        if (!result) {
            SysFreeString(value);
            return;
        }
        result->vt = VT_BSTR;
        result->bstrVal = value;
    } else if constexpr (kIsInterface<T>) {
        if (!result) {
            if (value)
                value->Release();
            return;
        }
        if constexpr (std::is_base_of_v<IDispatch, std::remove_pointer_t<T>>) {
            result->vt = VT_DISPATCH;
            result->pdispVal = value;
        } else {
            result->vt = VT_UNKNOWN;
            result->punkVal = value;
        }
    } else if (result) {
        WriteScalar(*result, value);
    }
}

// A trailing pointer parameter that is not a BSTR and not an interface is the return value.
template <class T>
inline constexpr bool kIsOutParam =
    std::is_pointer_v<T> && !kIsInterface<T> &&
    !std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, OLECHAR>;

template <class M> struct MemberTraits;
template <class C, class... A> struct MemberTraits<HRESULT (C::*)(A...)> {
    using Class = C;
    using Args = std::tuple<A...>;
    static constexpr std::size_t kArity = sizeof...(A);
};

template <auto Get>
HRESULT GetThunk(typename MemberTraits<decltype(Get)>::Class& object, VARIANT* result,
                 bool& called) {
    using T =
        std::remove_pointer_t<std::tuple_element_t<0, typename MemberTraits<decltype(Get)>::Args>>;
    T value{};
    called = true;
    HRESULT hr = (object.*Get)(&value);
    if (SUCCEEDED(hr))
        StoreResult<T>(value, result);
    return hr;
}

template <auto Put>
HRESULT PutThunk(typename MemberTraits<decltype(Put)>::Class& object, VARIANT& value,
                 bool& called) {
    using T = std::tuple_element_t<0, typename MemberTraits<decltype(Put)>::Args>;
    Arg<T> arg;
    if (FAILED(arg.load(value)))
        return DISP_E_TYPEMISMATCH;
    called = true;
    return (object.*Put)(arg.value());
}

template <auto M, std::size_t... In>
HRESULT CallWith(typename MemberTraits<decltype(M)>::Class& object, DISPPARAMS& params,
                 VARIANT* result, std::uint32_t* argError, bool& called,
                 std::index_sequence<In...>) {
    using Traits = MemberTraits<decltype(M)>;
    using Args = typename Traits::Args;
    constexpr std::size_t kIn = sizeof...(In);
    constexpr bool kHasOut = Traits::kArity > kIn;
    if (params.cArgs != kIn)
        return DISP_E_BADPARAMCOUNT;

    std::tuple<Arg<std::tuple_element_t<In, Args>>...> args;
    if constexpr (kIn > 0) {
        // Arguments arrive last first: the member's first parameter is the last variant.
        HRESULT hr = S_OK;
        auto loadOne = [&](auto& arg, std::size_t position) {
            if (FAILED(hr))
                return;
            const std::uint32_t slot = params.cArgs - 1 - static_cast<std::uint32_t>(position);
            if (FAILED(arg.load(params.rgvarg[slot]))) {
                hr = DISP_E_TYPEMISMATCH;
                if (argError)
                    *argError = slot;
            }
        };
        (loadOne(std::get<In>(args), In), ...);
        if (FAILED(hr))
            return hr;
    } else {
        (void)argError;
        (void)args;
    }

    called = true;
    if constexpr (kHasOut) {
        using Out = std::remove_pointer_t<std::tuple_element_t<kIn, Args>>;
        Out out{};
        const HRESULT hr = (object.*M)(std::get<In>(args).value()..., &out);
        if (SUCCEEDED(hr))
            StoreResult<Out>(out, result);
        return hr;
    } else {
        (void)result;
        return (object.*M)(std::get<In>(args).value()...);
    }
}

template <auto M>
HRESULT CallThunk(typename MemberTraits<decltype(M)>::Class& object, DISPPARAMS& params,
                  VARIANT* result, std::uint32_t* argError, bool& called) {
    using Traits = MemberTraits<decltype(M)>;
    constexpr bool kHasOut = [] {
        if constexpr (Traits::kArity == 0)
            return false;
        else
            return kIsOutParam<std::tuple_element_t<Traits::kArity - 1, typename Traits::Args>>;
    }();
    constexpr std::size_t kIn = Traits::kArity - (kHasOut ? 1 : 0);
    return CallWith<M>(object, params, result, argError, called, std::make_index_sequence<kIn>());
}

} // namespace dispatch_detail

// ---- row makers ----

template <auto Get, auto Put> constexpr auto Property(const char* name, DISPID id) {
    using I = typename dispatch_detail::MemberTraits<decltype(Get)>::Class;
    return DispMember<I>{
        name,    id,     &dispatch_detail::GetThunk<Get>, &dispatch_detail::PutThunk<Put>,
        nullptr, nullptr};
}

template <auto Get, auto Put, auto PutRef>
constexpr auto PropertyWithRef(const char* name, DISPID id) {
    using I = typename dispatch_detail::MemberTraits<decltype(Get)>::Class;
    return DispMember<I>{name,
                         id,
                         &dispatch_detail::GetThunk<Get>,
                         &dispatch_detail::PutThunk<Put>,
                         &dispatch_detail::PutThunk<PutRef>,
                         nullptr};
}

template <auto Get> constexpr auto ReadOnlyProperty(const char* name, DISPID id) {
    using I = typename dispatch_detail::MemberTraits<decltype(Get)>::Class;
    return DispMember<I>{name, id, &dispatch_detail::GetThunk<Get>, nullptr, nullptr, nullptr};
}

template <auto M> constexpr auto Method(const char* name, DISPID id) {
    using I = typename dispatch_detail::MemberTraits<decltype(M)>::Class;
    return DispMember<I>{name, id, nullptr, nullptr, nullptr, &dispatch_detail::CallThunk<M>};
}

// ---- GetIDsOfNames and Invoke over a table ----

// Compares a member name without regard to (ASCII) case.
bool SameMemberName(const OLECHAR* name, const char* member);

template <class I>
HRESULT IdsOfNames(std::span<const DispMember<I>> members, OLECHAR** names, std::uint32_t count,
                   DISPID* ids) {
    if (!names || !ids)
        return E_POINTER;
    if (count == 0)
        return S_OK;
    HRESULT hr = S_OK;
    ids[0] = DISPID_UNKNOWN;
    for (const auto& member : members)
        if (names[0] && SameMemberName(names[0], member.name))
            ids[0] = member.id;
    if (ids[0] == DISPID_UNKNOWN)
        hr = DISP_E_UNKNOWNNAME;
    // No member takes named arguments.
    for (std::uint32_t i = 1; i < count; ++i) {
        ids[i] = DISPID_UNKNOWN;
        hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

// Turns a failure of the member itself into DISP_E_EXCEPTION with its error record copied
// into exception, when the caller asked for one.
HRESULT MemberFailure(HRESULT hr, EXCEPINFO* exception);

template <class I>
HRESULT InvokeMember(I& object, std::span<const DispMember<I>> members, DISPID id, REFIID riid,
                     std::uint16_t flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                     std::uint32_t* argError) {
    if (riid != IID_NULL)
        return DISP_E_UNKNOWNINTERFACE;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    DISPPARAMS& p = params ? *params : none;
    if (p.cArgs > 0 && !p.rgvarg)
        return E_INVALIDARG;
    const DispMember<I>* member = nullptr;
    for (const auto& row : members)
        if (row.id == id)
            member = &row;
    if (!member)
        return DISP_E_MEMBERNOTFOUND;
    if (result)
        VariantInit(result);

    bool called = false;
    HRESULT hr;
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        auto put = (flags & DISPATCH_PROPERTYPUTREF) ? member->putref : member->put;
        if (!put)
            return DISP_E_MEMBERNOTFOUND;
        if (p.cArgs != 1)
            return DISP_E_BADPARAMCOUNT;
        if (p.cNamedArgs != 1 || !p.rgdispidNamedArgs ||
            p.rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
            return DISP_E_PARAMNOTFOUND;
        hr = put(object, p.rgvarg[0], called);
        if (hr == DISP_E_TYPEMISMATCH && !called && argError)
            *argError = 0;
    } else {
        if (p.cNamedArgs != 0)
            return DISP_E_NONAMEDARGS;
        if ((flags & DISPATCH_METHOD) && member->call) {
            hr = member->call(object, p, result, argError, called);
        } else if ((flags & DISPATCH_PROPERTYGET) && member->get) {
            if (p.cArgs != 0)
                return DISP_E_BADPARAMCOUNT;
            hr = member->get(object, result, called);
        } else {
            return DISP_E_MEMBERNOTFOUND;
        }
    }
    return called && FAILED(hr) ? MemberFailure(hr, exception) : hr;
}

// The base of every automation class: IUnknown from ComObject, IDispatch from the table of
// its default interface, ISupportErrorInfo for that interface, and Guarded members that
// leave error records naming Derived::kClassInfo.
template <class Derived, class Default, class... Extra>
class AutomationObject : public ComObject<Derived, Default, ISupportErrorInfo, Extra...> {
public:
    HRESULT GetTypeInfoCount(std::uint32_t* count) override {
        if (!count)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(std::uint32_t, LCID, ITypeInfo** info) override {
        if (info)
            *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(REFIID riid, OLECHAR** names, std::uint32_t count, LCID,
                          DISPID* ids) override {
        if (riid != IID_NULL)
            return DISP_E_UNKNOWNINTERFACE;
        return IdsOfNames<Default>(DispatchMembers<Default>(), names, count, ids);
    }
    HRESULT Invoke(DISPID id, REFIID riid, LCID, std::uint16_t flags, DISPPARAMS* params,
                   VARIANT* result, EXCEPINFO* exception, std::uint32_t* argError) override {
        return InvokeMember<Default>(*this, DispatchMembers<Default>(), id, riid, flags, params,
                                     result, exception, argError);
    }
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override {
        return riid == Default::iid ? S_OK : S_FALSE;
    }

protected:
    template <class Body> HRESULT guarded(Body&& body) {
        return Guarded(Derived::kClassInfo, std::forward<Body>(body));
    }

    // A getter's out parameter.
    template <class T, class V> static HRESULT out(T* target, V&& value) {
        if (!target)
            return E_POINTER;
        *target = std::forward<V>(value);
        return S_OK;
    }
};

} // namespace ov::com
