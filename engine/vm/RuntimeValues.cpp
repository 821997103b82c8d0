/*
 * Reference-count bookkeeping for shared arrays and the tagged value that can hold any of them.
 * Each stored pointer, whether a row in a 2D array or a member of a tagged value, accounts for one
 * count, taken on copying and given back on destruction. Resizing first makes the slot's array
 * unique, so other holders keep the old contents.
 */
#include "engine/vm/RuntimeValues.h"

namespace Norv {

// The base copy duplicates the row pointers and also the source's refCount, so whoever creates the
// copy must set its count to 1, as makeUnique does.
RealArray2D::RealArray2D(const RealArray2D& other) : SharedArray(other) {
    for (RealArray* row : items) retain(row);
}

RealArray2D::~RealArray2D() {
    for (RealArray* row : items) release(row);
}

StringArray2D::StringArray2D(const StringArray2D& other) : SharedArray(other) {
    for (StringArray* row : items) retain(row);
}

StringArray2D::~StringArray2D() {
    for (StringArray* row : items) release(row);
}

template <class A>
A* emptyArray() {
    // Leaked on purpose: the instance must outlive every value that may still refer to it.
    static A* const instance = [] {
        A* empty = new A();
        empty->refCount = PERMANENT;
        return empty;
    }();
    return instance;
}

// The template's body is visible only here, so each array type needs its instantiation listed.
template RealArray* emptyArray<RealArray>();
template RealArray2D* emptyArray<RealArray2D>();
template StringArray* emptyArray<StringArray>();
template StringArray2D* emptyArray<StringArray2D>();

void resize(RealArray*& slot, size_t n, double fill) {
    makeUnique(slot);
    slot->items.resize(n, fill);
}

void resize(StringArray*& slot, size_t n, const String& fill) {
    makeUnique(slot);
    slot->items.resize(n, fill);
}

namespace {

template <class A2D, class Row>
void resizeRows(A2D*& slot, size_t n, Row* fillRow) {
    makeUnique(slot);
    auto& rows = slot->items;
    while (rows.size() > n) {
        // Rows are plain pointers, so pop_back alone would leave their counts raised.
        release(rows.back());
        rows.pop_back();
    }
    // Reserving first means push_back cannot fail on growth after retain has raised the count.
    // Growing from 2 rows to 5 adds three references to fillRow.
    rows.reserve(n);
    while (rows.size() < n) rows.push_back(retain(fillRow));
}

}  // namespace

void resize(RealArray2D*& slot, size_t n, RealArray* fillRow) { resizeRows(slot, n, fillRow); }
void resize(StringArray2D*& slot, size_t n, StringArray* fillRow) { resizeRows(slot, n, fillRow); }

TaggedValue TaggedValue::ofReal(double value) {
    TaggedValue v;
    v.type = Type::Real;
    v.real = value;
    return v;
}

// All four arrays are retained whatever the type, because the destructor releases all four.
TaggedValue::TaggedValue(const TaggedValue& other)
    : type(other.type),
      real(other.real),
      realArray(retain(other.realArray)),
      realArray2D(retain(other.realArray2D)),
      string(other.string),
      stringArray(retain(other.stringArray)),
      stringArray2D(retain(other.stringArray2D)) {}

TaggedValue& TaggedValue::operator=(const TaggedValue& other) {
    type = other.type;
    real = other.real;
    assign(realArray, other.realArray);
    assign(realArray2D, other.realArray2D);
    string = other.string;
    assign(stringArray, other.stringArray);
    assign(stringArray2D, other.stringArray2D);
    return *this;
}

TaggedValue::~TaggedValue() {
    release(realArray);
    release(realArray2D);
    release(stringArray);
    release(stringArray2D);
}

}  // namespace Norv
