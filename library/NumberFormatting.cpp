#include "library/NumberFormatting.h"

#include "library/NativeSupport.h"
#include "library/Registration.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace Norv {

namespace {

constexpr uint32_t MAX_DECIMALS = 20;

// A finite number as digits: `mantissa` with `decimals` digits after the point (a negative
// count means that many zeros follow the mantissa), times 10^exponent in scientific layout.
struct Digits {
    uint64_t mantissa;
    int32_t decimals;
    int32_t exponent;
    bool scientific;
};

// floor(a * 10^shift + 0.5), with the product and the sum formed in extended precision and
// rounded once to double, so that the rounding of the last digit sees the exact product.
uint64_t scaledMantissa(double a, int32_t shift) {
    long double scaled =
        static_cast<long double>(a) * std::pow(10.0, static_cast<double>(shift)) + 0.5L;
    double rounded = std::floor(static_cast<double>(scaled));
    // Only 19 or 20 scientific decimals, or a power of ten that overflows, get here; the
    // digits are then unspecified but must not come from an out-of-range conversion.
    if (!(rounded < 18446744073709551616.0)) return UINT64_MAX;
    return static_cast<uint64_t>(rounded);
}

Digits digitsOf(double a, uint32_t maxDecimals, RealFormat mode) {
    if (a == 0.0) return {0, 0, 0, mode == RealFormat::Scientific};
    auto f = static_cast<int32_t>(std::floor(std::log10(a)));
    // Best mode keeps fixed layout for 1e-2 <= a < 1e9, that is f in [-2, 8].
    bool scientific = mode == RealFormat::Scientific ||
                      (mode == RealFormat::Best && static_cast<uint32_t>(f + 2) > 10);
    auto max = static_cast<int32_t>(maxDecimals);
    int32_t exponent = scientific ? f : 0;
    // Fixed layout produces at most 16 significant digits; beyond 1e16 the count goes
    // negative and zeros pad the integer part.
    int32_t decimals = scientific ? max : std::min(max, 15 - f);
    return {scaledMantissa(a, decimals - exponent), decimals, exponent, scientific};
}

void appendNumber(std::string& out, uint64_t n) {
    char digits[20];
    auto result = std::to_chars(digits, digits + sizeof digits, n);
    out.append(digits, result.ptr);
}

// Writes the decimals right to left into `reversed`; returns how many were written. Trailing
// zeros are dropped unless minDecimals asks for them.
size_t takeDecimals(Digits& d, uint32_t minDecimals, char (&reversed)[MAX_DECIMALS]) {
    size_t n = 0;
    auto min = static_cast<int32_t>(minDecimals);
    for (int32_t i = min - 1; i >= std::max(d.decimals, 0); --i) reversed[n++] = '0';
    for (int32_t i = d.decimals - 1; i >= 0; --i) {
        auto digit = static_cast<char>('0' + d.mantissa % 10);
        d.mantissa /= 10;
        if (digit != '0' || n > 0 || i < min) reversed[n++] = digit;
    }
    return n;
}

void appendDigits(std::string& out, Digits d, uint32_t minDecimals) {
    char reversed[MAX_DECIMALS];
    size_t decimalCount = takeDecimals(d, minDecimals, reversed);
    appendNumber(out, d.mantissa);
    if (d.decimals < 0) out.append(static_cast<size_t>(-d.decimals), '0');
    if (decimalCount > 0) {
        out.push_back('.');
        for (size_t i = decimalCount; i > 0; --i) out.push_back(reversed[i - 1]);
    }
    if (!d.scientific) return;
    out.push_back('e');
    if (d.exponent < 0) out.push_back('-');
    appendNumber(out, static_cast<uint64_t>(std::abs(d.exponent)));
}

// The text of a long array can be many times larger than the array, so it is counted against
// the memory budget as it grows.
template <class Items, class Write>
void appendList(std::string& out, const Items& items, Write write) {
    ScratchCharge scratch;
    out.push_back('[');
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out.push_back(',');
        write(items[i]);
        scratch.cover(out.capacity());
    }
    out.push_back(']');
}

}  // namespace

void formatReal(std::string& out, double value, uint32_t minDecimals, uint32_t maxDecimals,
                RealFormat mode) {
    // The sign survives digits that round to zero (-1e-7 gives "-0"), but -0 itself has none.
    if (value < 0.0) out.push_back('-');
    if (std::isnan(value)) {
        out += "NaN";
    } else if (std::isinf(value)) {
        out += "Inf";
    } else {
        maxDecimals = std::min(maxDecimals, MAX_DECIMALS);
        minDecimals = std::min(minDecimals, maxDecimals);
        appendDigits(out, digitsOf(std::fabs(value), maxDecimals, mode), minDecimals);
    }
}

void quoteString(std::string& out, std::string_view text) {
    out.push_back('"');
    for (char c : text) {
        if (c == '\\' || c == '"') out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
}

void formatUnsigned(std::string& out, uint32_t n) { appendNumber(out, n); }

void formatRealArray(std::string& out, const RealArray& array, uint32_t minDecimals,
                     uint32_t maxDecimals, RealFormat mode) {
    appendList(out, array.items,
               [&](double x) { formatReal(out, x, minDecimals, maxDecimals, mode); });
}

void formatRealArray2D(std::string& out, const RealArray2D& array, uint32_t minDecimals,
                       uint32_t maxDecimals, RealFormat mode) {
    appendList(out, array.items, [&](const RealArray* row) {
        formatRealArray(out, *row, minDecimals, maxDecimals, mode);
    });
}

void formatStringArray(std::string& out, const StringArray& array) {
    appendList(out, array.items, [&](const String& s) { quoteString(out, s.view()); });
}

void formatStringArray2D(std::string& out, const StringArray2D& array) {
    appendList(out, array.items, [&](const StringArray* row) { formatStringArray(out, *row); });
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

void stringToReal(VirtualMachine& vm) {
    String text = vm.stringStack.pop();
    vm.realStack.push(toReal(text));
}

void realToString(VirtualMachine& vm) {
    std::string text;
    formatReal(text, vm.realStack.pop(), 0, 6, RealFormat::Normal);
    pushText(vm, text);
}

template <RealFormat MODE>
void realToStringAs(VirtualMachine& vm) {
    Precision p = popPrecision(vm);
    std::string text;
    formatReal(text, vm.realStack.pop(), p.minDecimals, p.maxDecimals, MODE);
    pushText(vm, text);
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
    text.reserve(size_t{s.byteSize()} + 2);
    scratch.cover(text.capacity());
    quoteString(text, s.view());
    scratch.cover(text.capacity());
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
    {"to_real", native<stringToReal>(), Real, {Type::String}},
    {"to_string", native<realToString>(), Type::String, {Real}},
    {"to_string_normal", native<realToStringAs<RF::Normal>>(), Type::String, {Real, Real, Real}},
    {"to_string_scientific",
     native<realToStringAs<RF::Scientific>>(),
     Type::String,
     {Real, Real, Real}},
    {"to_string_best", native<realToStringAs<RF::Best>>(), Type::String, {Real, Real, Real}},
    {"to_string", native<realArrayToString<RealArray>>(), Type::String, {Type::RealArray}},
    {"to_string_normal",
     native<realArrayToStringAs<RealArray, RF::Normal>>(),
     Type::String,
     {Type::RealArray, Real, Real}},
    {"to_string_scientific",
     native<realArrayToStringAs<RealArray, RF::Scientific>>(),
     Type::String,
     {Type::RealArray, Real, Real}},
    {"to_string_best",
     native<realArrayToStringAs<RealArray, RF::Best>>(),
     Type::String,
     {Type::RealArray, Real, Real}},
    {"to_string", native<realArrayToString<RealArray2D>>(), Type::String, {Type::RealArray2D}},
    {"to_string_normal",
     native<realArrayToStringAs<RealArray2D, RF::Normal>>(),
     Type::String,
     {Type::RealArray2D, Real, Real}},
    {"to_string_scientific",
     native<realArrayToStringAs<RealArray2D, RF::Scientific>>(),
     Type::String,
     {Type::RealArray2D, Real, Real}},
    {"to_string_best",
     native<realArrayToStringAs<RealArray2D, RF::Best>>(),
     Type::String,
     {Type::RealArray2D, Real, Real}},
    {"to_string", native<stringToString>(), Type::String, {Type::String}},
    {"to_string", native<stringArrayToString<StringArray>>(), Type::String, {Type::StringArray}},
    {"to_string",
     native<stringArrayToString<StringArray2D>>(),
     Type::String,
     {Type::StringArray2D}},
};

}  // namespace

std::span<const FunctionRow> conversionRows() { return ROWS; }

}  // namespace Norv
