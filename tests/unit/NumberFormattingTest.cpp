/*
 * Checks how numbers, strings and arrays become text and how text becomes numbers. The formatter
 * is compared with a fixed table, with a slow step-by-step model of the layout rules, and with the
 * C library's exponent form where 64 bits or the double range are too small for the model. The
 * conversion tests reach the same code through the virtual machine's stacks, which adds argument
 * checks, pop order and array ownership. The remaining tests cover the process locale and the work
 * counted while a long array is formatted.
 */
#include "LibraryTestSupport.h"
#include "library/NumberFormatting.h"

#include <bit>
#include <clocale>
#include <cstdio>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace Norv;
using namespace Norv::Testing;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

std::string format(double x, uint32_t min, uint32_t max, RealFormat mode) {
    std::string out;
    formatReal(out, x, min, max, mode);
    return out;
}

// One formatReal call and its exact text: max is the precision to round to, and min is how many
// decimals stay even when they are zeros.
struct FormatCase {
    double value;
    uint32_t min;
    uint32_t max;
    RealFormat mode;
    const char* text;
};

constexpr RealFormat N = RealFormat::Normal;
constexpr RealFormat S = RealFormat::Scientific;
constexpr RealFormat B = RealFormat::Best;

// The sign comes from x < 0 before rounding, so -1e-7 gives "-0" while -0.0 gives "0". The
// exponent is also fixed before rounding: 9.9996 at 3 decimals becomes "10e0", not "1e1".
const FormatCase FORMAT_CASES[] = {
    {0, 0, 6, N, "0"},
    {1, 0, 6, N, "1"},
    {-2.5, 0, 6, N, "-2.5"},
    {1.0 / 3, 0, 6, N, "0.333333"},
    {2.0 / 3, 0, 6, N, "0.666667"},
    {0.1 + 0.2, 0, 6, N, "0.3"},
    {1e20, 0, 6, N, "100000000000000000000"},
    {1.5e17, 0, 6, N, "150000000000000000"},
    {-1e-7, 0, 6, N, "-0"},
    {-0.0, 0, 6, N, "0"},
    {NaN, 0, 6, N, "NaN"},
    {-INF, 0, 6, N, "-Inf"},
    {INF, 2, 2, S, "Inf"},
    {123.456, 2, 2, N, "123.46"},
    {5, 2, 4, N, "5.00"},
    {0, 2, 4, N, "0.00"},
    {0.5, 0, 0, N, "1"},
    {2.5, 0, 0, N, "3"},
    {1234.5, 0, 3, S, "1.235e3"},
    {9.9996, 0, 3, S, "10e0"},
    {0.000123, 0, 6, S, "1.23e-4"},
    {100, 0, 6, S, "1e2"},
    {1.5, 2, 6, S, "1.50e0"},
    {0, 2, 4, S, "0.00e0"},
    {0, 0, 6, S, "0e0"},
    {1e9, 0, 6, B, "1e9"},
    {123456789, 0, 6, B, "123456789"},
    {0.01, 0, 6, B, "0.01"},
    {0.001, 0, 6, B, "1e-3"},
    {-1e-300, 0, 3, S, "-1e-300"},
    {3.141592653589793, 0, 6, N, "3.141593"},
    {1e15 + 0.3, 0, 6, N, "1000000000000000"},
    {0.1, 0, 20, N, "0.1"},
};

TEST(FormatReal, Examples) {
    for (const FormatCase& c : FORMAT_CASES)
        EXPECT_EQ(format(c.value, c.min, c.max, c.mode), c.text)
            << c.value << " (" << static_cast<int>(c.mode) << ", " << c.min << ", " << c.max << ")";
}

// The layout rules applied one step at a time with the library's pow and log10, for numbers
// whose mantissa fits 64 bits: the fast writer must give the same text for every precision.
std::string stepwiseText(double x, uint32_t minDecimals, uint32_t maxDecimals, RealFormat mode) {
    std::string sign = x < 0 ? "-" : "";
    double a = std::fabs(x);
    // Decimal exponent of the leading digit: 2 for 123.456, -3 for 0.001. Zero has no logarithm
    // and takes 0.
    int32_t f = a == 0 ? 0 : static_cast<int32_t>(std::floor(std::log10(a)));
    // Best keeps plain notation for exponents from -2 to 8: 0.01 and 123456789 stay as they are,
    // while 0.001 becomes 1e-3 and 1e9 stays 1e9.
    bool scientific = mode == RealFormat::Scientific ||
                      (a != 0 && mode == RealFormat::Best && (f < -2 || f > 8));
    int32_t e = scientific ? f : 0;
    auto max = static_cast<int32_t>(maxDecimals), min = static_cast<int32_t>(minDecimals);
    // Decimals to compute. Plain notation stops at 16 significant digits, so 1/3 (f = -1) gets at
    // most 16 decimals, and 1.5e17 gets c = -2, which rounds to hundreds.
    int32_t c = a == 0 ? 0 : scientific ? max : std::min(max, 15 - f);
    // Shifts the kept decimals left of the point, then adds a half and floors, which rounds halves
    // away from zero because the sign is held apart. 1234.5 in scientific form with max 3 has c -
    // e = 0, so 1235.0 gives m = 1235 and the text 1.235e3.
    long double scaled = static_cast<long double>(a) * std::pow(10.0, c - e) + 0.5L;
    auto m = static_cast<uint64_t>(std::floor(static_cast<double>(scaled)));
    std::string decimals;
    // Zeros for the places the digit cap left uncomputed; the loop below inserts computed digits
    // in front of them. 1e15 with min 2 has c = 0, so both decimals come from here.
    for (int32_t i = std::max(c, 0); i < min; ++i) decimals += '0';
    // Takes digits from the right, dropping a zero unless a later decimal was kept or its place is
    // below min. 5 with min 2 and max 4 starts as 50000, drops two zeros, keeps two and leaves m =
    // 5, the integer part.
    for (int32_t i = c - 1; i >= 0; --i, m /= 10) {
        char digit = static_cast<char>('0' + m % 10);
        if (digit != '0' || !decimals.empty() || i < min) decimals.insert(decimals.begin(), digit);
    }
    std::string text = sign;
    text += std::to_string(m);
    // With a negative c the integer part was rounded short and gets its zeros back: 1.5e17 has m =
    // 1500000000000000 and needs two more.
    text.append(static_cast<size_t>(std::max(-c, 0)), '0');
    if (!decimals.empty()) text.append(".").append(decimals);
    if (scientific) text.append("e").append(std::to_string(e));
    return text;
}

TEST(FormatReal, EveryPrecisionFollowsTheLayoutSteps) {
    // The fixed seed repeats the same values on each run, so a failure can be reproduced.
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> exponent(-30, 30);
    std::vector<double> values = {0, 1, -1, 0.5, 2.5, 9.9996, 123.456, 1e15, 1e16, 1.5e17, -1e-7, 0.001};
    for (int i = 0; i < 3000; ++i) values.push_back((i % 2 ? -1 : 1) * std::pow(10.0, exponent(random)));
    // Eighths are exact in binary, so these include true halves at the rounding place, where the
    // direction of rounding shows.
    for (int i = 0; i < 1000; ++i) values.push_back(static_cast<double>(random() % 100000) / 8);
    // At 18 decimals a scientific mantissa has 19 digits, still under 2^64 (about 1.8e19), so the
    // model's integer can hold it.
    for (double x : values)
        for (auto mode : {RealFormat::Normal, RealFormat::Scientific, RealFormat::Best})
            for (uint32_t max = 0; max <= 18; max += 3)
                for (uint32_t min = 0; min <= max; min += 2) {
                    std::string text;
                    formatReal(text, x, min, max, mode);
                    ASSERT_EQ(text, stepwiseText(x, min, max, mode)) << x << " " << min << " " << max;
                }
}

// Huge mantissas and overflowing powers of ten have no fixed text here, only no failure.
TEST(FormatReal, ExtremeInputsProduceText) {
    const double values[] = {1e308, 5e-324, 1.7976931348623157e308, 1e-300};
    for (double v : values) {
        EXPECT_FALSE(format(v, 20, 20, S).empty());
        EXPECT_FALSE(format(v, 0, 20, B).empty());
        EXPECT_FALSE(format(v, 20, 20, N).empty());
    }
}

TEST(FormatText, QuotesAndUnsigned) {
    std::string out;
    quoteString(out, "a\"b\\");
    EXPECT_EQ(out, "\"a\\\"b\\\\\"");
    out.clear();
    quoteString(out, "");
    EXPECT_EQ(out, "\"\"");
    out.clear();
    // The string is not cleared between the two calls: the second must append after the first
    // one's "0".
    formatUnsigned(out, 0);
    formatUnsigned(out, 4294967295u);
    EXPECT_EQ(out, "04294967295");
}

class ConversionsTest : public LibraryTest {};

TEST_F(ConversionsTest, ToReal) {
    EXPECT_EQ(real("to_real", "12abc"), 12);
    EXPECT_EQ(real("to_real", "abc"), 0);
    EXPECT_EQ(real("to_real", ""), 0);
    EXPECT_EQ(real("to_real", "  7"), 7);
    // A number too large for a double reads as 0, whereas infinity spelled out is accepted as
    // infinity.
    EXPECT_EQ(real("to_real", "1e999"), 0);
    EXPECT_EQ(real("to_real", "-1e999"), 0);
    EXPECT_EQ(real("to_real", "inf"), INF);
    EXPECT_EQ(real("to_real", "-Infinity"), -INF);
    EXPECT_TRUE(std::isnan(real("to_real", "NaN")));
    EXPECT_EQ(real("to_real", "0x10"), 16);
    EXPECT_EQ(real("to_real", "2.5E2x"), 250);
    // Reading keeps the sign of zero, but writing drops it.
    double minusZero = real("to_real", "-0");
    EXPECT_EQ(minusZero, 0);
    EXPECT_TRUE(std::signbit(minusZero));
    EXPECT_EQ(text("to_string", minusZero), "0");
}

TEST_F(ConversionsTest, PrecisionArguments) {
    // A min above max is cut down to max: 5 and 3 give three decimals, here and in the padded
    // 1.500 below.
    EXPECT_EQ(text("to_string_normal", 1.23456789, 5, 3), "1.235");
    EXPECT_EQ(text("to_string_normal", 1.5, 5, 3), "1.500");
    EXPECT_EQ(text("to_string_normal", 0.1, 0, 100), "0.1");
    EXPECT_EQ(text("to_string_normal", 1.0 / 3, 0, 100), "0.3333333333333333");
    EXPECT_EQ(text("to_string_scientific", 1234.5, 0, 3), "1.235e3");
    EXPECT_EQ(text("to_string_best", 0.001, 2.5, 6), "1.00e-3");  // 2.5 rounds to 2
    EXPECT_EQ(runtimeError([&] { text("to_string_normal", 1, -1, 6); }), "Argument out of range.");
    // A failed call leaves its unpopped arguments behind; they are cleared so the next call starts
    // from an empty stack.
    vm.realStack.truncate(0);
    EXPECT_EQ(runtimeError([&] { text("to_string_best", 1, 0, NaN); }), "Argument out of range.");
    vm.realStack.truncate(0);
    // 2^32 is one more than a 32-bit unsigned count can hold.
    EXPECT_EQ(runtimeError([&] { text("to_string_best", 1, 4294967296.0, 6); }),
              "Argument out of range.");
}

// max is popped and checked before min; an error leaves min and the value on the stack.
TEST_F(ConversionsTest, MaxIsCheckedFirst) {
    // Pushed as value, min, max. Both limits are invalid and give the same message, so only the
    // stack size tells which was checked first.
    push(1);
    push(-1);
    push(NaN);
    EXPECT_EQ(runtimeError([&] {
                  call("to_string_normal", {Type::Real, Type::Real, Type::Real});
              }),
              "Argument out of range.");
    EXPECT_EQ(vm.realStack.size(), 2u);
}

TEST_F(ConversionsTest, ArrayForms) {
    auto* row = makeRealArray({1, 2.5});
    auto* matrix = new RealArray2D();
    // The matrix owns one reference per slot. The row fills two slots, one by retain and one by
    // handing over the reference it was created with; the shared empty array is retained because
    // it isn't ours to give away.
    matrix->items = {retain(row), retain(emptyArray<RealArray>()), row};
    // The extra reference keeps the matrix alive for the second call, which is given the original
    // one.
    vm.realArray2DStack.push(retain(matrix));
    call("to_string", {Type::RealArray2D});
    EXPECT_EQ(popString(), "[[1,2.5],[],[1,2.5]]");

    vm.realArray2DStack.push(matrix);
    push(2);
    push(2);
    call("to_string_normal", {Type::RealArray2D, Type::Real, Type::Real});
    EXPECT_EQ(popString(), "[[1.00,2.50],[],[1.00,2.50]]");

    vm.realArrayStack.push(retain(emptyArray<RealArray>()));
    call("to_string", {Type::RealArray});
    EXPECT_EQ(popString(), "[]");

    vm.stringArrayStack.push(makeStringArray({"x", "y"}));
    call("to_string", {Type::StringArray});
    EXPECT_EQ(popString(), "[\"x\",\"y\"]");

    auto* strings = new StringArray2D();
    strings->items = {retain(emptyArray<StringArray>())};
    vm.stringArray2DStack.push(strings);
    call("to_string", {Type::StringArray2D});
    EXPECT_EQ(popString(), "[[]]");

    EXPECT_EQ(text("to_string", "a\"b\\"), "\"a\\\"b\\\\\"");
}

// The process locale must not leak into number text in either direction.
TEST(NumberText, IgnoresProcessLocale) {
    // Copied into a string because a later setlocale call may overwrite the buffer it returned.
    std::string previous = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8") || !std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 is not available";
    EXPECT_EQ(format(2.5, 0, 6, N), "2.5");
    EXPECT_EQ(format(1234567.25, 0, 6, N), "1234567.25");
    EXPECT_EQ(toReal(String("2.5")), 2.5);
    // German writes the decimal point as a comma; here the comma must simply end the number.
    EXPECT_EQ(toReal(String("2,5")), 2);
    // The locale belongs to the whole process, so later tests would inherit it.
    std::setlocale(LC_ALL, previous.c_str());
}

// The C library's exponent form carries the correctly rounded digits; with a mantissa that
// ends in trailing zeros it equals ours once they are dropped. Values whose exponent the
// logarithm misjudges by one (next to powers of ten) are left out.
std::string referenceScientific(double x, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*e", decimals, x);
    std::string s(text);
    size_t e = s.find('e');
    std::string mantissa = s.substr(0, e);
    while (mantissa.back() == '0') mantissa.pop_back();
    // A mantissa with no decimals left loses its point too: 1.000000e+02 becomes 1e2, with stoi
    // removing the plus sign and the leading zero.
    if (mantissa.back() == '.') mantissa.pop_back();
    return mantissa + "e" + std::to_string(std::stoi(s.substr(e + 1)));
}

// Whether the exact expansion continues with a 5 and nothing after the digits kept.
bool isTie(double x, int decimals) {
    char text[1100];
    std::snprintf(text, sizeof text, "%.800e", x);
    // Index 0 is the leading digit and 1 the point, so the first dropped decimal is at 2 +
    // decimals and the 800 decimals end at 802. This needs a positive x, as a minus sign would
    // shift everything by one.
    std::string digits(text + 2 + decimals, text + 802);
    return digits[0] == '5' && digits.find_first_not_of('0', 1) == std::string::npos;
}

// 20 decimals need 21 digits, more than 64 bits hold; the smallest numbers need powers of ten
// beyond the double range. Every such text has the number's own digits.
TEST(NumberFormatting, ScientificDigitsBeyondSixtyFourBitsAreTheNumbersOwn) {
    uint64_t bits = 0x9E3779B97F4A7C15ull;
    int compared = 0;
    for (int i = 0; i < 4000; ++i) {
        // Unsigned overflow wraps, which makes this a repeatable pseudo-random sequence over all
        // exponents.
        bits = bits * 6364136223846793005ull + 1442695040888963407ull;
        double x = std::bit_cast<double>(bits >> 1);  // positive, finite or not
        if (!std::isfinite(x) || x == 0) continue;
        int decimals = i % 2 == 0 ? 20 : 6;
        if (isTie(x, decimals)) continue;  // the library rounds those to even, we away from 0
        std::string reference = referenceScientific(x, decimals);
        // This also skips values that round up to the next power of ten: for 9.9999999 at 6
        // decimals the library gives 1e1, while ours keeps exponent 0 and gives 10e0.
        if (std::stoi(reference.substr(reference.find('e') + 1)) != std::floor(std::log10(x))) continue;
        // Six decimals at exponent -303 need a factor of 10^309, just past the largest power of
        // ten a double holds, 10^308.
        if (i % 2 == 1 && x > 1e-302) continue;  // 6 decimals need it only for the tiny
        EXPECT_EQ(format(x, 0, static_cast<uint32_t>(decimals), S), reference) << std::hexfloat << x;
        ++compared;
    }
    // Guards against the skips above leaving almost nothing compared.
    EXPECT_GT(compared, 1000);
    EXPECT_EQ(format(std::bit_cast<double>(uint64_t{1}), 0, 6, S), "4.940656e-324");
    EXPECT_EQ(format(-1e-305, 2, 6, S), "-1.00e-305");
}

// Formatting a long array reads the clock as it goes: each element counts as work beyond
// the bytes its text adds.
TEST_F(ConversionsTest, FormattingALongArrayIsMeteredAsItGoes) {
    int checks = 0;
    MemoryBudget budget(uint64_t{1} << 30, [](void* n) { ++*static_cast<int*>(n); }, &checks);
    MemoryBudget::Scope scope(budget);
    auto* array = new RealArray();
    array->items.assign(2'000'000, 0.5);
    vm.realArrayStack.push(array);
    // Allocating the elements is charged as work and may already have run the check, so counting
    // restarts just before the formatting.
    checks = 0;
    call("to_string", {Type::RealArray});
    EXPECT_GE(checks, 4);
}

}  // namespace
