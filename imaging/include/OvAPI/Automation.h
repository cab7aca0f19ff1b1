#pragma once

// Late binding: VARIANT, IDispatch and what Invoke needs. A VARIANT here carries the few
// kinds that the library's members exchange (16- and 32-bit integers, doubles, booleans,
// texts and interface pointers).

#include "OvAPI/Bstr.h"
#include "OvAPI/Unknown.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

// A boolean at the boundary: true is all bits set; any non-zero value counts as true.
enum VARIANT_BOOL : std::int16_t { VARIANT_FALSE = 0, VARIANT_TRUE = -1 };

constexpr VARIANT_BOOL ToVariantBool(bool value) {
    return value ? VARIANT_TRUE : VARIANT_FALSE;
}
constexpr bool FromVariantBool(VARIANT_BOOL value) {
    return value != VARIANT_FALSE;
}

using VARTYPE = std::uint16_t;
enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R8 = 5,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_UNKNOWN = 13,
    VT_UI1 = 17,
    VT_UI4 = 19,
};

struct IDispatch;

struct VARIANT {
    VARTYPE vt;
    std::uint16_t wReserved1;
    std::uint16_t wReserved2;
    std::uint16_t wReserved3;
    union {
        std::int16_t iVal;
        std::int32_t lVal;
        std::uint8_t bVal;
        std::uint32_t ulVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
    };
};

using DISPID = std::int32_t;
using LCID = std::uint32_t;

inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr DISPID DISPID_VALUE = 0;
inline constexpr DISPID DISPID_PROPERTYPUT = -3;

inline constexpr std::uint16_t DISPATCH_METHOD = 0x1;
inline constexpr std::uint16_t DISPATCH_PROPERTYGET = 0x2;
inline constexpr std::uint16_t DISPATCH_PROPERTYPUT = 0x4;
inline constexpr std::uint16_t DISPATCH_PROPERTYPUTREF = 0x8;

// Arguments of Invoke, last argument first (rgvarg[0] is the last one). A property put
// passes its value as one argument named DISPID_PROPERTYPUT.
struct DISPPARAMS {
    VARIANT* rgvarg;
    DISPID* rgdispidNamedArgs;
    std::uint32_t cArgs;
    std::uint32_t cNamedArgs;
};

// Filled by Invoke (which then returns DISP_E_EXCEPTION) when a member fails and the caller
// passed one; the caller frees the two texts.
struct EXCEPINFO {
    std::uint16_t wCode;
    BSTR bstrSource;
    BSTR bstrDescription;
    SCODE scode;
};

struct ITypeInfo; // no type information is served: GetTypeInfo answers E_NOTIMPL

struct IDispatch : IUnknown {
    static constexpr IID iid{0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

    virtual HRESULT GetTypeInfoCount(std::uint32_t* count) = 0;
    virtual HRESULT GetTypeInfo(std::uint32_t index, LCID locale, ITypeInfo** info) = 0;
    // Member names compare without regard to case.
    virtual HRESULT GetIDsOfNames(REFIID riid, OLECHAR** names, std::uint32_t count, LCID locale,
                                  DISPID* ids) = 0;
    virtual HRESULT Invoke(DISPID member, REFIID riid, LCID locale, std::uint16_t flags,
                           DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                           std::uint32_t* argError) = 0;
};

inline constexpr const IID& IID_IDispatch = IDispatch::iid;

inline void VariantInit(VARIANT* v) {
    v->vt = VT_EMPTY;
    v->wReserved1 = v->wReserved2 = v->wReserved3 = 0;
    v->dblVal = 0;
}

// Frees what the variant owns (its text, its interface reference) and empties it.
inline HRESULT VariantClear(VARIANT* v) {
    if (!v)
        return E_INVALIDARG;
    switch (v->vt) {
    case VT_BSTR:
        SysFreeString(v->bstrVal);
        break;
    case VT_DISPATCH:
    case VT_UNKNOWN:
        if (v->punkVal)
            v->punkVal->Release();
        break;
    default:
        break;
    }
    VariantInit(v);
    return S_OK;
}

// dest becomes an independent copy of src (its own text, its own reference).
inline HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
    if (!dest || !src)
        return E_INVALIDARG;
    if (dest == src)
        return S_OK;
    VARIANT copy = *src;
    if (src->vt == VT_BSTR && src->bstrVal) {
        copy.bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
        if (!copy.bstrVal)
            return E_OUTOFMEMORY;
    } else if ((src->vt == VT_DISPATCH || src->vt == VT_UNKNOWN) && src->punkVal) {
        src->punkVal->AddRef();
    }
    VariantClear(dest);
    *dest = copy;
    return S_OK;
}

namespace ovvariant_detail {

// The numeric value of a variant that holds a number or a boolean (or nothing, which is 0).
inline HRESULT toDouble(const VARIANT& v, double& out) {
    switch (v.vt) {
    case VT_EMPTY:
        out = 0;
        return S_OK;
    case VT_I2:
        out = v.iVal;
        return S_OK;
    case VT_I4:
        out = v.lVal;
        return S_OK;
    case VT_UI1:
        out = v.bVal;
        return S_OK;
    case VT_UI4:
        out = v.ulVal;
        return S_OK;
    case VT_R8:
        out = v.dblVal;
        return S_OK;
    case VT_BOOL:
        out = v.boolVal != VARIANT_FALSE ? -1 : 0;
        return S_OK;
    case VT_BSTR: {
        const std::string text = Latin1FromBstr(v.bstrVal);
        const char* begin = text.c_str();
        while (*begin == ' ' || *begin == '\t')
            ++begin;
        char* end = nullptr;
        errno = 0;
        const double value = std::strtod(begin, &end);
        if (end == begin)
            return DISP_E_TYPEMISMATCH;
        while (*end == ' ' || *end == '\t')
            ++end;
        if (*end != '\0')
            return DISP_E_TYPEMISMATCH;
        if (errno == ERANGE)
            return DISP_E_OVERFLOW;
        out = value;
        return S_OK;
    }
    default:
        return DISP_E_TYPEMISMATCH;
    }
}

// Integers round half to even, as automation conversions do.
template <class T> HRESULT toInteger(double value, T& out) {
    const double rounded = std::nearbyint(value);
    if (!(rounded >= static_cast<double>(std::numeric_limits<T>::min()) &&
          rounded <= static_cast<double>(std::numeric_limits<T>::max())))
        return DISP_E_OVERFLOW;
    out = static_cast<T>(rounded);
    return S_OK;
}

inline std::string numberText(const VARIANT& v) {
    char buffer[32];
    switch (v.vt) {
    case VT_R8:
        std::snprintf(buffer, sizeof buffer, "%.15g", v.dblVal);
        return buffer;
    case VT_EMPTY:
        return {};
    default: {
        double value = 0;
        toDouble(v, value);
        std::snprintf(buffer, sizeof buffer, "%.0f", value);
        return buffer;
    }
    }
}

} // namespace ovvariant_detail

// Converts src to the kind vt into dest (dest may be src). Numbers, booleans and texts convert
// into each other; interface pointers only into IUnknown or, by QueryInterface, IDispatch.
// DISP_E_TYPEMISMATCH when no conversion exists, DISP_E_OVERFLOW when the value does not fit.
inline HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, std::uint16_t /*flags*/,
                                 VARTYPE vt) {
    using namespace ovvariant_detail;
    if (!dest || !src)
        return E_INVALIDARG;
    VARIANT result;
    VariantInit(&result);
    if (src->vt == vt) {
        HRESULT hr = VariantCopy(&result, src);
        if (FAILED(hr))
            return hr;
    } else if (vt == VT_BSTR) {
        if (src->vt == VT_NULL || src->vt == VT_DISPATCH || src->vt == VT_UNKNOWN ||
            src->vt == VT_ERROR)
            return DISP_E_TYPEMISMATCH;
        double ignored;
        if (HRESULT hr = toDouble(*src, ignored); FAILED(hr))
            return hr;
        result.vt = VT_BSTR;
        result.bstrVal = BstrFromLatin1(numberText(*src));
        if (!result.bstrVal)
            return E_OUTOFMEMORY;
    } else if (vt == VT_DISPATCH || vt == VT_UNKNOWN) {
        if ((src->vt != VT_DISPATCH && src->vt != VT_UNKNOWN) || !src->punkVal)
            return DISP_E_TYPEMISMATCH;
        void* object = nullptr;
        if (FAILED(src->punkVal->QueryInterface(vt == VT_DISPATCH ? IDispatch::iid : IUnknown::iid,
                                                &object)))
            return DISP_E_TYPEMISMATCH;
        result.vt = vt;
        result.punkVal = static_cast<IUnknown*>(object);
    } else {
        double value = 0;
        if (HRESULT hr = toDouble(*src, value); FAILED(hr))
            return hr;
        HRESULT hr = S_OK;
        switch (vt) {
        case VT_I2:
            hr = toInteger(value, result.iVal);
            break;
        case VT_I4:
            hr = toInteger(value, result.lVal);
            break;
        case VT_UI1:
            hr = toInteger(value, result.bVal);
            break;
        case VT_UI4:
            hr = toInteger(value, result.ulVal);
            break;
        case VT_R8:
            result.dblVal = value;
            break;
        case VT_BOOL:
            result.boolVal = ToVariantBool(value != 0);
            break;
        default:
            return DISP_E_BADVARTYPE;
        }
        if (FAILED(hr))
            return hr;
        result.vt = vt;
    }
    VariantClear(dest);
    *dest = result;
    return S_OK;
}

// A VARIANT that frees its content.
class ComVariant : public VARIANT {
public:
    ComVariant() { VariantInit(this); }
    ComVariant(std::int32_t value) : ComVariant() { set(VT_I4).lVal = value; }
    ComVariant(std::int16_t value) : ComVariant() { set(VT_I2).iVal = value; }
    ComVariant(double value) : ComVariant() { set(VT_R8).dblVal = value; }
    ComVariant(VARIANT_BOOL value) : ComVariant() { set(VT_BOOL).boolVal = value; }
    explicit ComVariant(std::string_view latin1) : ComVariant() {
        set(VT_BSTR).bstrVal = BstrFromLatin1(latin1);
    }
    ComVariant(IDispatch* object) : ComVariant() {
        set(VT_DISPATCH).pdispVal = object;
        if (object)
            object->AddRef();
    }
    ComVariant(const ComVariant& other) : ComVariant() { VariantCopy(this, &other); }
    ComVariant& operator=(const ComVariant& other) {
        VariantCopy(this, &other);
        return *this;
    }
    ~ComVariant() { VariantClear(this); }

    // Empties the variant and hands out the VARIANT to fill (for result parameters).
    VARIANT* put() {
        VariantClear(this);
        return this;
    }

private:
    VARIANT& set(VARTYPE kind) {
        vt = kind;
        return *this;
    }
};

// Late-bound calls as a client makes them.
inline HRESULT DispatchInvoke(IDispatch* object, DISPID member, std::uint16_t flags, VARIANT* args,
                              std::uint32_t argCount, VARIANT* result,
                              EXCEPINFO* exception = nullptr) {
    if (!object)
        return E_POINTER;
    DISPID named = DISPID_PROPERTYPUT;
    const bool isPut = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    DISPPARAMS params{args, isPut ? &named : nullptr, argCount, isPut ? 1u : 0u};
    std::uint32_t argError = 0;
    return object->Invoke(member, IID_NULL, 0, flags, &params, result, exception, &argError);
}

inline HRESULT DispatchGet(IDispatch* object, DISPID member, VARIANT* result) {
    return DispatchInvoke(object, member, DISPATCH_PROPERTYGET, nullptr, 0, result);
}

inline HRESULT DispatchPut(IDispatch* object, DISPID member, const VARIANT& value) {
    VARIANT arg = value; // Invoke does not take over the argument
    return DispatchInvoke(object, member, DISPATCH_PROPERTYPUT, &arg, 1, nullptr);
}

inline HRESULT DispatchPutRef(IDispatch* object, DISPID member, const VARIANT& value) {
    VARIANT arg = value;
    return DispatchInvoke(object, member, DISPATCH_PROPERTYPUTREF, &arg, 1, nullptr);
}

inline HRESULT DispatchCall(IDispatch* object, DISPID member, VARIANT* result = nullptr) {
    return DispatchInvoke(object, member, DISPATCH_METHOD, nullptr, 0, result);
}
