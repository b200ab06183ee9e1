// The value and link model every element talks through: TData, the record
// that travels along links, and Link, which joins an output event or a data
// input to an operation of another element. Elements never call each other
// directly; they fire links through the dispatcher (dispatcher.h).
#pragma once

#include <cstdint>
#include <string>

enum class DataKind : uint8_t {
    Null = 0,
    Int = 1,
    Str = 2,
    Real = 7,
    Object = 11,
    NoLink = 21, // answer of a bridge whose outer data input is unlinked
};

// Added to TData::kind by continueWith: "the dispatcher calls continueLink next".
constexpr uint8_t ContinueFlag = 0x80;

struct Link;

// A value record. A value type: copying copies all fields, the string by
// value; `next` is copied as a reference. Several values travel as a list
// chained through `next`; a fallback read consumes the first.
struct TData {
    uint8_t kind = static_cast<uint8_t>(DataKind::Null); // DataKind code, maybe | ContinueFlag
    int32_t intValue = 0;
    std::string strValue;
    double realValue = 0.0;
    void* objectValue = nullptr; // payload of Object (a pointer does not fit intValue here)
    const Link* continueLink = nullptr;
    TData* next = nullptr;

    DataKind dataKind() const { return static_cast<DataKind>(kind & ~ContinueFlag); }
    bool is(DataKind k) const { return dataKind() == k; }

    static TData Null() { return TData{}; }
    static TData Int(int32_t v) {
        TData d;
        d.kind = static_cast<uint8_t>(DataKind::Int);
        d.intValue = v;
        return d;
    }
    static TData Str(std::string v) {
        TData d;
        d.kind = static_cast<uint8_t>(DataKind::Str);
        d.strValue = std::move(v);
        return d;
    }
    static TData Real(double v) {
        TData d;
        d.kind = static_cast<uint8_t>(DataKind::Real);
        d.realValue = v;
        return d;
    }
    static TData Object(void* v) {
        TData d;
        d.kind = static_cast<uint8_t>(DataKind::Object);
        d.objectValue = v;
        return d;
    }
};

// Every operation has this form: the target element, the value by
// reference, and a 16-bit index (which input or point).
using Method = void (*)(void* target, TData& value, uint16_t index);

struct Link {
    Method method = nullptr; // null: unset link, firing it does nothing
    void* target = nullptr;
    uint16_t index = 0;

    bool isSet() const { return method != nullptr; }
};

// makeLink<&Class::operation>(element, index): a Link to a member operation
// `void Class::operation(TData&, uint16_t)`.
template <auto Op, class T> Link makeLink(T* target, uint16_t index = 0) {
    return Link{[](void* t, TData& v, uint16_t i) { (static_cast<T*>(t)->*Op)(v, i); }, target,
                index};
}
