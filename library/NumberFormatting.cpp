#include "library/NumberFormatting.h"

#include "library/NativeSupport.h"
#include "library/PowersOfTen.h"
#include "library/Registration.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace Norv {

namespace {

constexpr uint32_t MAX_DECIMALS = 20;

// The mantissa has at most MAX_DECIMALS + 1 digits, one more when the exponent that
// floor(log10) gives is one short; the rest is room to spare.
constexpr size_t MANTISSA_CAPACITY = 24;

// A finite number as digits: the mantissa's decimal digits (most significant first, no
// leading zeros) with `decimals` digits after the point (a negative count means that many
// zeros follow the mantissa), times 10^exponent in scientific layout.
struct Digits {
    std::array<char, MANTISSA_CAPACITY> text;
    uint32_t count = 0;
    int32_t decimals;
    int32_t exponent;
    bool scientific;
};

void setMantissa(Digits& d, uint64_t m) {
    auto result = std::to_chars(d.text.data(), d.text.data() + d.text.size(), m);
    d.count = static_cast<uint32_t>(result.ptr - d.text.data());
}

// Every double is a finite binary fraction, whose decimal expansion has at most 767
// significant digits: with this many, the expansion below is exact.
constexpr int EXACT_DIGITS = 780;

// round(a * 10^shift), halves away from zero, from the exact decimal expansion of a. This
// serves where the double arithmetic of scaledMantissa cannot: a mantissa beyond 64 bits
// (19 or 20 scientific decimals) or a power of ten beyond the double range (the smallest
// numbers and the subnormals).
void exactMantissa(Digits& d, double a, int32_t shift) {
    char expansion[EXACT_DIGITS + 16];  // d.ddd...e-ddd
    char* end = std::to_chars(expansion, expansion + sizeof expansion, a,
                              std::chars_format::scientific, EXACT_DIGITS).ptr;
    char* exponentMark = std::find(expansion, end, 'e');
    int32_t exponent = 0;
    std::from_chars(exponentMark + (exponentMark[1] == '+' ? 2 : 1), end, exponent);
    // The significant digits without the point: a = 0.s1 s2 ... * 10^(exponent + 1).
    std::string_view significant(expansion + 2, static_cast<size_t>(exponentMark - expansion - 2));
    char first = expansion[0];
    // How many leading digits make the integer part of a * 10^shift; the next one rounds.
    int64_t kept = int64_t{exponent} + shift + 1;
    d.count = 0;
    if (kept < 0) return;
    if (kept > static_cast<int64_t>(MANTISSA_CAPACITY) - 1) kept = MANTISSA_CAPACITY - 1;
    auto digitAt = [&](int64_t i) {
        if (i == 0) return first;
        return static_cast<size_t>(i - 1) < significant.size() ? significant[i - 1] : '0';
    };
    for (int64_t i = 0; i < kept; ++i) d.text[d.count++] = digitAt(i);
    if (digitAt(kept) < '5') return;
    int64_t i = static_cast<int64_t>(d.count) - 1;
    for (; i >= 0 && d.text[i] == '9'; --i) d.text[i] = '0';
    if (i >= 0) {
        ++d.text[i];
        return;
    }
    // Every digit carried: one more digit in front.
    std::copy_backward(d.text.begin(), d.text.begin() + d.count, d.text.begin() + d.count + 1);
    d.text[0] = '1';
    ++d.count;
}

// floor(a * 10^shift + 0.5), with the product and the sum formed in extended precision and
// rounded once to double, so that the rounding of the last digit sees the exact product. When
// that is out of the 64-bit range the digits come from the exact expansion instead.
void scaledMantissa(Digits& d, double a, int32_t shift) {
    long double scaled = static_cast<long double>(a) * powerOfTen(shift) + 0.5L;
    // Positive, so below 2^64 the conversion's truncation is the floor (and saves its call).
    auto rounded = static_cast<double>(scaled);
    if (rounded < 18446744073709551616.0)
        setMantissa(d, static_cast<uint64_t>(rounded));
    else
        exactMantissa(d, a, shift);
}

Digits digitsOf(double a, uint32_t maxDecimals, RealFormat mode) {
    Digits d;
    if (a == 0.0) {
        d.decimals = d.exponent = 0;
        d.scientific = mode == RealFormat::Scientific;
        return d;
    }
    int32_t f = decimalExponent(a);
    // Best mode keeps fixed layout for 1e-2 <= a < 1e9, that is f in [-2, 8].
    d.scientific = mode == RealFormat::Scientific ||
                   (mode == RealFormat::Best && static_cast<uint32_t>(f + 2) > 10);
    auto max = static_cast<int32_t>(maxDecimals);
    d.exponent = d.scientific ? f : 0;
    // Fixed layout produces at most 16 significant digits; beyond 1e16 the count goes
    // negative and zeros pad the integer part.
    d.decimals = d.scientific ? max : std::min(max, 15 - f);
    scaledMantissa(d, a, d.decimals - d.exponent);
    return d;
}

char* writeNumber(char* p, uint64_t n) { return std::to_chars(p, p + 20, n).ptr; }

// Writes the digits at `p` and returns the end of what it wrote. The last `decimals` digits of
// the mantissa (zeros in front where it has fewer) follow the point; trailing zeros among them
// are dropped down to minDecimals, and zeros pad up to minDecimals where there are fewer.
char* writeDigits(char* p, const Digits& d, uint32_t minDecimals) {
    auto count = static_cast<int32_t>(d.count);
    int32_t decimals = d.decimals;
    int32_t integerCount = decimals > 0 ? std::max(count - decimals, 0) : count;
    if (integerCount > 0)
        p = std::copy_n(d.text.data(), integerCount, p);
    else
        *p++ = '0';
    if (decimals < 0) p = std::fill_n(p, -decimals, '0');
    // Decimal position i holds the fraction's digit i - leadingZeros, or a zero before it.
    const char* fraction = d.text.data() + integerCount;
    int32_t leadingZeros = std::max(decimals, 0) - (count - integerCount);
    auto digitAt = [&](int32_t i) { return i < leadingZeros ? '0' : fraction[i - leadingZeros]; };
    auto min = static_cast<int32_t>(minDecimals);
    int32_t shown = std::max(decimals, 0);
    while (shown > min && digitAt(shown - 1) == '0') --shown;
    if (std::max(shown, min) > 0) {
        *p++ = '.';
        for (int32_t i = 0; i < shown; ++i) *p++ = digitAt(i);
        if (shown < min) p = std::fill_n(p, min - shown, '0');
    }
    if (!d.scientific) return p;
    *p++ = 'e';
    if (d.exponent < 0) *p++ = '-';
    return writeNumber(p, static_cast<uint64_t>(std::abs(d.exponent)));
}

// The longest text of a real: a sign, 309 integer digits, the point and 20 decimals.
constexpr size_t MAX_REAL_TEXT = 331;
// The buffer a real is written into: a mantissa's worth to spare, for a library log10 that
// puts a number a power too low.
constexpr size_t REAL_TEXT_ROOM = MAX_REAL_TEXT + MANTISSA_CAPACITY;

// The text of a long array can be many times larger than the array, so it is counted against
// the memory budget as it grows: before each element, room for its longest text (`room`) and
// a separator is made and charged. Each element is noted as work of the run (formatting one
// costs far more than copying its bytes), so that the time limit holds while a long array is
// written.
template <class Items, class Room, class Write>
void appendList(std::string& out, const Items& items, Room room, Write write) {
    constexpr size_t ELEMENT_WORK = 64;
    ScratchCharge scratch;
    scratch.makeRoom(out, 2);
    out.push_back('[');
    for (size_t i = 0; i < items.size(); ++i) {
        scratch.makeRoom(out, room(items[i]) + 2);
        if (i > 0) out.push_back(',');
        write(items[i]);
        noteWork(ELEMENT_WORK);
    }
    out.push_back(']');
}

size_t realRoom(double) { return MAX_REAL_TEXT; }

// The length of the quoted form: two quotes and a backslash before each quote and backslash.
size_t quotedRoom(const String& s) {
    std::string_view text = s.view();
    return text.size() + 2 + static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
               return c == '\\' || c == '"';
           }));
}
// Rows make room for their own elements.
template <class Row>
size_t rowRoom(const Row*) {
    return 2;
}

// Writes the text of `value` at `p`, which has room for REAL_TEXT_ROOM characters, and returns
// its end.
char* writeReal(char* p, double value, uint32_t minDecimals, uint32_t maxDecimals, RealFormat mode) {
    // The sign survives digits that round to zero (-1e-7 gives "-0"), but -0 itself has none.
    if (value < 0.0) *p++ = '-';
    if (std::isnan(value)) return std::copy_n("NaN", 3, p);
    if (std::isinf(value)) return std::copy_n("Inf", 3, p);
    maxDecimals = std::min(maxDecimals, MAX_DECIMALS);
    minDecimals = std::min(minDecimals, maxDecimals);
    return writeDigits(p, digitsOf(std::fabs(value), maxDecimals, mode), minDecimals);
}

}  // namespace

void formatReal(std::string& out, double value, uint32_t minDecimals, uint32_t maxDecimals,
                RealFormat mode) {
    char text[REAL_TEXT_ROOM];
    out.append(text, writeReal(text, value, minDecimals, maxDecimals, mode));
}

void quoteString(std::string& out, std::string_view text) {
    out.push_back('"');
    for (char c : text) {
        if (c == '\\' || c == '"') out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
}

void formatUnsigned(std::string& out, uint32_t n) {
    char digits[20];
    out.append(digits, writeNumber(digits, n));
}

void formatRealArray(std::string& out, const RealArray& array, uint32_t minDecimals,
                     uint32_t maxDecimals, RealFormat mode) {
    appendList(out, array.items, realRoom,
               [&](double x) { formatReal(out, x, minDecimals, maxDecimals, mode); });
}

void formatRealArray2D(std::string& out, const RealArray2D& array, uint32_t minDecimals,
                       uint32_t maxDecimals, RealFormat mode) {
    appendList(out, array.items, rowRoom<RealArray>, [&](const RealArray* row) {
        formatRealArray(out, *row, minDecimals, maxDecimals, mode);
    });
}

void formatStringArray(std::string& out, const StringArray& array) {
    appendList(out, array.items, quotedRoom, [&](const String& s) { quoteString(out, s.view()); });
}

void formatStringArray2D(std::string& out, const StringArray2D& array) {
    appendList(out, array.items, rowRoom<StringArray>,
               [&](const StringArray* row) { formatStringArray(out, *row); });
}

double toReal(const String& text) {
    // strtod follows the process locale's decimal point; scripts always use ".".
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
    noteWork(text.byteSize());
    // strtod reads up to a NUL; a value that shares its buffer with a longer one is followed
    // by that one's bytes instead, so it is copied first.
    String terminated = text.data()[text.byteSize()] == '\0' ? text : String(text.view(), text.length());
    errno = 0;
    double value = strtod_l(terminated.data(), nullptr, cLocale);
    return errno == ERANGE ? 0.0 : value;
}

namespace {

struct Precision {
    uint32_t minDecimals;
    uint32_t maxDecimals;
};

// Pops max, then min, checking each as it comes off the stack; min is cut to max.
Precision popPrecision(VirtualMachine& vm) {
    uint32_t max = std::min(popUnsignedArgument(vm), MAX_DECIMALS);
    uint32_t min = std::min(popUnsignedArgument(vm), max);
    return {min, max};
}

void pushText(VirtualMachine& vm, const std::string& text) { vm.stringStack.push(String(text)); }

// A real's text goes straight from a local buffer into its String. It is ASCII: its length
// in characters is its length in bytes, not to be counted.
void pushRealText(VirtualMachine& vm, double value, uint32_t minDecimals, uint32_t maxDecimals,
                  RealFormat mode) {
    char text[REAL_TEXT_ROOM];
    auto length = static_cast<uint32_t>(writeReal(text, value, minDecimals, maxDecimals, mode) - text);
    vm.stringStack.push(String(std::string_view(text, length), length));
}

void stringToReal(VirtualMachine& vm) {
    String text = vm.stringStack.pop();
    vm.realStack.push(toReal(text));
}

void realToString(VirtualMachine& vm) {
    pushRealText(vm, vm.realStack.pop(), 0, 6, RealFormat::Normal);
}

template <RealFormat MODE>
void realToStringAs(VirtualMachine& vm) {
    Precision p = popPrecision(vm);
    pushRealText(vm, vm.realStack.pop(), p.minDecimals, p.maxDecimals, MODE);
}

// The real array forms. The array leaves its stack only after formatting, so that a failure
// there leaves nothing unreleased.
template <class A>
void pushArrayText(VirtualMachine& vm, Precision p, RealFormat mode) {
    VmStack<A*>& arrays = arrayStack<A>(vm);
    ScratchCharge scratch;  // held until the text has become a String
    std::string text;
    if constexpr (hasRows<A>)
        formatRealArray2D(text, *arrays.top(), p.minDecimals, p.maxDecimals, mode);
    else
        formatRealArray(text, *arrays.top(), p.minDecimals, p.maxDecimals, mode);
    arrays.drop();
    pushText(vm, text);
}

template <class A>
void realArrayToString(VirtualMachine& vm) {
    pushArrayText<A>(vm, {0, 6}, RealFormat::Normal);
}

template <class A, RealFormat MODE>
void realArrayToStringAs(VirtualMachine& vm) {
    pushArrayText<A>(vm, popPrecision(vm), MODE);
}

void stringToString(VirtualMachine& vm) {
    String s = vm.stringStack.pop();
    ScratchCharge scratch;
    std::string text;
    scratch.makeRoom(text, quotedRoom(s));
    quoteString(text, s.view());
    pushText(vm, text);
}

template <class A>
void stringArrayToString(VirtualMachine& vm) {
    VmStack<A*>& arrays = arrayStack<A>(vm);
    ScratchCharge scratch;  // held until the text has become a String
    std::string text;
    if constexpr (hasRows<A>)
        formatStringArray2D(text, *arrays.top());
    else
        formatStringArray(text, *arrays.top());
    arrays.drop();
    pushText(vm, text);
}

using RF = RealFormat;
using Type::Real;

const FunctionRow ROWS[] = {
    {"to_real", native<stringToReal>(), Real, {Type::String},
     "The number at the start of the text (leading spaces skipped, the rest ignored), or 0 when there "
     "is none or it is out of range; never fails."},
    {"to_string", native<realToString>(), Type::String, {Real},
     "The real as text with at most 6 decimals and no trailing zeros (1 / 3 gives 0.333333)."},
    {"to_string_normal", native<realToStringAs<RF::Normal>>(), Type::String, {Real, Real, Real},
     "The real as text with min to max decimals (to_string_normal(2, 2, 4) gives 2.00); min and max "
     "are rounded and limited to 20, and a negative or nan one fails with \"Argument out of range.\"."},
    {"to_string_scientific",
     native<realToStringAs<RF::Scientific>>(),
     Type::String,
     {Real, Real, Real},
     "The real as text with one digit before the point, min to max decimals and an exponent (1234.5 "
     "with 0, 3 gives 1.235e3); min and max are rounded and limited to 20, and a negative or nan one "
     "fails with \"Argument out of range.\"."},
    {"to_string_best", native<realToStringAs<RF::Best>>(), Type::String, {Real, Real, Real},
     "The real as text in normal form, or in scientific form when it is not 0 and its size is below "
     "0.01 or at least 1e9, with min to max decimals; min and max are rounded and limited to 20, and a "
     "negative or nan one fails with \"Argument out of range.\"."},
    {"to_string", native<realArrayToString<RealArray>>(), Type::String, {Type::RealArray},
     "The array as text, each element as to_string gives it, between brackets and separated by commas, "
     "as in [1,2.5]."},
    {"to_string_normal",
     native<realArrayToStringAs<RealArray, RF::Normal>>(),
     Type::String,
     {Type::RealArray, Real, Real},
     "The array as text, each element as to_string_normal gives it; min and max are rounded and "
     "limited to 20, and a negative or nan one fails with \"Argument out of range.\"."},
    {"to_string_scientific",
     native<realArrayToStringAs<RealArray, RF::Scientific>>(),
     Type::String,
     {Type::RealArray, Real, Real},
     "The array as text, each element as to_string_scientific gives it; min and max are rounded and "
     "limited to 20, and a negative or nan one fails with \"Argument out of range.\"."},
    {"to_string_best",
     native<realArrayToStringAs<RealArray, RF::Best>>(),
     Type::String,
     {Type::RealArray, Real, Real},
     "The array as text, each element as to_string_best gives it; min and max are rounded and limited "
     "to 20, and a negative or nan one fails with \"Argument out of range.\"."},
    {"to_string", native<realArrayToString<RealArray2D>>(), Type::String, {Type::RealArray2D},
     "The array as text, each row between brackets, as in [[1,2],[3]]."},
    {"to_string_normal",
     native<realArrayToStringAs<RealArray2D, RF::Normal>>(),
     Type::String,
     {Type::RealArray2D, Real, Real},
     "The array as text, rows between brackets, each element as to_string_normal gives it; min and max "
     "are rounded and limited to 20, and a negative or nan one fails with \"Argument out of range.\"."},
    {"to_string_scientific",
     native<realArrayToStringAs<RealArray2D, RF::Scientific>>(),
     Type::String,
     {Type::RealArray2D, Real, Real},
     "The array as text, rows between brackets, each element as to_string_scientific gives it; min and "
     "max are rounded and limited to 20, and a negative or nan one fails with "
     "\"Argument out of range.\"."},
    {"to_string_best",
     native<realArrayToStringAs<RealArray2D, RF::Best>>(),
     Type::String,
     {Type::RealArray2D, Real, Real},
     "The array as text, rows between brackets, each element as to_string_best gives it; min and max "
     "are rounded and limited to 20, and a negative or nan one fails with \"Argument out of range.\"."},
    {"to_string", native<stringToString>(), Type::String, {Type::String},
     "The string between double quotes, each backslash and double quote in it preceded by a backslash."},
    {"to_string", native<stringArrayToString<StringArray>>(), Type::String, {Type::StringArray},
     "The array as text, each element quoted as to_string gives it, between brackets and separated by "
     "commas."},
    {"to_string",
     native<stringArrayToString<StringArray2D>>(),
     Type::String,
     {Type::StringArray2D},
     "The array as text, each row in the string[] form, between brackets and separated by commas."},
};

}  // namespace

std::span<const FunctionRow> conversionRows() { return ROWS; }

}  // namespace Norv
