#include "library/NativeSupport.h"
#include "library/Registration.h"

#include "engine/vm/StringOperations.h"

#include "engine/core/Utf8.h"
#include "engine/core/WordScans.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <locale.h>
#include <new>
#include <stdexcept>
#include <string.h>
#include <wctype.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Every length, position and count here is in characters (code points). Functions that need
// byte offsets find them with one forward walk, so each call stays linear in the length.
namespace Norv {

namespace {

constexpr const char* STRING_HAS_LENGTH_0 = "String has length 0.";
constexpr const char* INVALID_POSITION = "Invalid position.";
constexpr const char* STRING_TOO_LONG = "string too long";
constexpr uint32_t MAX_CODE_POINT = 0x10FFFF;

// Byte offset of the character `count` characters after the one at byte `offset`, or the end.
size_t advance(std::string_view text, size_t offset, uint32_t count) {
    noteWork(count);
    for (uint32_t i = 0; i < count && offset < text.size(); ++i)
        offset = Utf8::nextChar(text, offset);
    return offset;
}

// In a string of one-byte characters, character and byte offsets coincide.
size_t byteOffset(const String& s, uint32_t index) {
    if (s.byteSize() == s.length()) return std::min(index, s.byteSize());
    return advance(s.view(), 0, index);
}

size_t charsIn(const String& s, size_t byteBegin, size_t byteEnd) {
    noteWork(byteEnd - byteBegin);
    if (s.byteSize() == s.length()) return byteEnd - byteBegin;
    return Utf8::charCount(s.view().substr(byteBegin, byteEnd - byteBegin));
}

// The characters [pos, pos + count) of s as bytes, pos limited to the length and the range cut
// at the end. Inline: in a string of one-byte characters it is a few comparisons, and cutting
// such strings one character at a time is common in loops.
struct Range {
    size_t begin;
    size_t end;
    uint32_t chars;
};

[[gnu::always_inline]] inline Range rangeOf(const String& s, uint32_t pos, uint32_t count) {
    pos = std::min(pos, s.length());
    count = std::min(count, s.length() - pos);
    if (s.byteSize() == s.length()) return {pos, size_t{pos} + count, count};
    size_t begin = advance(s.view(), 0, pos);
    return {begin, advance(s.view(), begin, count), count};
}

// Copies the bytes to `out`; returns the end of the copy.
char* copyBytes(char* out, std::string_view bytes) {
    if (!bytes.empty()) std::memcpy(out, bytes.data(), bytes.size());
    return out + bytes.size();
}

// s with the byte range replaced by t; the character count follows from the cached counts.
String splice(const String& s, Range range, const String& t) {
    if (range.begin == range.end && t.empty()) return s;
    std::string_view text = s.view();
    size_t bytes = text.size() - (range.end - range.begin) + t.byteSize();
    return String::build(bytes, s.length() - range.chars + t.length(), [&](char* out) {
        out = copyBytes(out, text.substr(0, range.begin));
        out = copyBytes(out, t.view());
        copyBytes(out, text.substr(range.end));
    });
}

// The first place in [at, last] where `first` and `second` stand one after the other, or null;
// `second` may be read at last + 1. Sixteen places are tested at a time where the processor
// allows: in everyday text the first byte alone (a letter, a space) recurs every few bytes,
// the pair much less often.
const char* nextPair(const char* at, const char* last, char first, char second) {
#if defined(__SSE2__)
    const __m128i firsts = _mm_set1_epi8(first);
    const __m128i seconds = _mm_set1_epi8(second);
    for (; last - at >= 15; at += 16) {
        __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
        auto found = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(here, firsts), _mm_cmpeq_epi8(next, seconds))));
        if (found != 0) return at + std::countr_zero(found);
    }
#endif
    for (; at <= last; ++at)
        if (at[0] == first && at[1] == second) return at;
    return nullptr;
}

// Byte offset of the first occurrence of `pattern` in `text` at or after `from`, or npos.
// Searching the UTF-8 bytes finds exactly the character matches, because no character's
// encoding starts inside another's. The pattern is not empty. Candidates are found by their
// first two bytes (nextPair; by the first byte with memchr when word scans are off or the
// pattern is one byte), which is fastest on the short texts of everyday searches; after a few
// candidates that fail, memmem, linear in the text length, takes over the rest of the text, so
// that a pattern like "aaab" in "aaaa...a" cannot make the search quadratic.
size_t searchBytes(std::string_view text, size_t from, std::string_view pattern) {
    constexpr int FAILED_CANDIDATES = 8;
    // Also keeps the null data pointer of an empty text away from memchr and memmem.
    if (pattern.size() > text.size() - from) return std::string_view::npos;
    const char* begin = text.data();
    const char* at = begin + from;
    const char* last = begin + text.size() - pattern.size();  // where a match can start
    bool pairs = pattern.size() > 1 && wordScansWanted();
    for (int failed = 0; failed < FAILED_CANDIDATES; ++failed) {
        at = pairs ? nextPair(at, last, pattern[0], pattern[1])
                   : static_cast<const char*>(memchr(at, pattern[0], static_cast<size_t>(last - at) + 1));
        if (!at) return std::string_view::npos;
        // The second byte first, inline: most first-byte candidates fail there. The rest is
        // compared only when there is one.
        if ((pattern.size() == 1 || at[1] == pattern[1]) &&
            (pattern.size() <= 2 || std::memcmp(at + 2, pattern.data() + 2, pattern.size() - 2) == 0))
            return static_cast<size_t>(at - begin);
        if (at == last) return std::string_view::npos;
        ++at;
    }
    const void* hit = memmem(at, static_cast<size_t>(last - at) + pattern.size(), pattern.data(), pattern.size());
    return hit ? static_cast<size_t>(static_cast<const char*>(hit) - begin) : std::string_view::npos;
}

// The work noted is the stretch the search covered, not the rest of the text (a replacement of
// every character would otherwise note the text's length once per match), plus the cost of a
// search itself, which dominates when the matches lie close together.
size_t findBytes(std::string_view text, size_t from, std::string_view pattern) {
    constexpr size_t SEARCH_WORK = 32;
    size_t hit = searchBytes(text, from, pattern);
    noteWork((hit == std::string_view::npos ? text.size() : hit + pattern.size()) - from + SEARCH_WORK);
    return hit;
}

// Position of the first occurrence of t at or after character `start`; a start past the end
// searches from the end.
double findFrom(const String& s, const String& t, uint32_t start) {
    start = std::min(start, s.length());
    if (t.empty()) return start;
    size_t from = byteOffset(s, start);
    size_t hit = findBytes(s.view(), from, t.view());
    if (hit == std::string_view::npos) return -1.0;
    return static_cast<double>(start + charsIn(s, from, hit));
}

// The non-overlapping occurrences of t (not empty) in s, found left to right: their number,
// at most one unless `all`, and where the first ones start (the rest are found again).
struct Occurrences {
    static constexpr size_t KEPT = 32;
    uint64_t count = 0;
    std::array<size_t, KEPT> first;
};

Occurrences findOccurrences(std::string_view text, std::string_view t, bool all) {
    Occurrences found;
    for (size_t at = 0; (at = findBytes(text, at, t)) != std::string_view::npos; at += t.size()) {
        if (found.count < Occurrences::KEPT) found.first[found.count] = at;
        ++found.count;
        if (!all) break;
    }
    return found;
}

// Replaces occurrences left to right, resuming after each match, so replacements never
// overlap and u is never searched again. The matches are counted first, so that the result
// is built once, at its final size.
String replaceOccurrences(const String& s, const String& t, const String& u, bool all) {
    if (t.empty()) return s;
    std::string_view text = s.view();
    Occurrences found = findOccurrences(text, t.view(), all);
    uint64_t count = found.count;
    if (count == 0) return s;
    uint64_t bytes = text.size() - count * t.byteSize() + count * u.byteSize();
    uint64_t chars = s.length() - count * t.length() + count * u.length();
    // The byte size bounds the character count, so a count that does not fit in 32 bits
    // belongs to text that String rejects as too long anyway.
    if (bytes > SIZE_MAX) throw std::length_error(STRING_TOO_LONG);
    return String::build(static_cast<size_t>(bytes), static_cast<uint32_t>(chars), [&](char* out) {
        size_t done = 0;
        for (uint64_t i = 0; i < count; ++i) {
            size_t hit = i < Occurrences::KEPT ? found.first[i] : findBytes(text, done, t.view());
            out = copyBytes(out, text.substr(done, hit - done));
            out = copyBytes(out, u.view());
            done = hit + t.byteSize();
        }
        copyBytes(out, text.substr(done));
    });
}

String repeat(const String& s, uint32_t n) {
    if (n == 0 || s.empty()) return String();
    // Checked before anything is allocated. A result the character limit allows but whose
    // bytes no String can hold is memory the run cannot have, like any over the budget.
    if (UINT32_MAX / n < s.length()) throw std::length_error(STRING_TOO_LONG);
    if ((UINT32_MAX - 64) / n < s.byteSize()) throw std::bad_alloc();
    size_t total = size_t{s.byteSize()} * n;
    // Doubling copies large blocks instead of appending a short string n times.
    return String::build(total, s.length() * n, [&](char* out) {
        size_t done = s.byteSize();
        std::memcpy(out, s.data(), done);
        for (; done <= total / 2; done *= 2) std::memcpy(out + done, out, done);
        std::memcpy(out + done, out, total - done);
    });
}

size_t encodedLength(uint32_t cp) { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4; }

// Case mapping must not follow the process locale, so it uses one fixed UTF-8 locale.
locale_t caseLocale() {
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    return locale;
}

using WideMapping = wint_t (*)(wint_t, locale_t);

// Appends the mapped form of one non-ASCII character. Bytes that are not the exact encoding of
// a code point (malformed or overlong) are copied unchanged, and so is a character whose
// mapping is not a valid code point, so that every character stays one character.
void appendMapped(std::string& out, std::string_view character, WideMapping map) {
    uint32_t cp = Utf8::decode(character, 0);
    locale_t locale = caseLocale();
    if (locale && encodedLength(cp) == character.size()) {
        wint_t mapped = map(cp, locale);
        if (mapped <= MAX_CODE_POINT && (mapped < 0xD800 || mapped > 0xDFFF)) {
            Utf8::append(out, mapped);
            return;
        }
    }
    out.append(character);
}

// Maps the characters that start in text[from, to); returns where the next one starts.
template <char (*ASCII)(char), WideMapping WIDE>
size_t mapCharacters(std::string& out, std::string_view text, size_t from, size_t to) {
    while (from < to) {
        size_t next = Utf8::nextChar(text, from);
        if (static_cast<unsigned char>(text[from]) < 0x80)
            out.push_back(ASCII(text[from]));
        else
            appendMapped(out, text.substr(from, next - from), WIDE);
        from = next;
    }
    return from;
}

// The mapped text is built aside first, since its length is known only at the end; room for
// the usual case, the same length, is made and charged at once. A long text is mapped a block
// at a time into a buffer with room for any block's mapping (a character's encoding grows by
// half at most): each block is noted as work of the run, so that the time limit holds, and
// the text grows (charged) only by what its blocks really need.
template <char (*ASCII)(char), WideMapping WIDE>
String mapCase(const String& s) {
    constexpr size_t BLOCK = size_t{1} << 20;
    std::string_view text = s.view();
    ScratchCharge scratch;
    std::string out;
    scratch.makeRoom(out, text.size());
    if (text.size() <= BLOCK) {
        mapCharacters<ASCII, WIDE>(out, text, 0, text.size());
        scratch.cover(out);
        return String(out, s.length());
    }
    std::string block;
    block.reserve(2 * BLOCK);
    const HeldCharge blockCharge({block.capacity() + 1});
    for (size_t i = 0; i < text.size();) {
        size_t end = std::min(text.size(), i + BLOCK);
        noteWork(end - i);
        block.clear();
        i = mapCharacters<ASCII, WIDE>(block, text, i, end);
        scratch.makeRoom(out, block.size());
        out.append(block);
    }
    return String(out, s.length());
}

char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
wint_t wideUpper(wint_t c, locale_t locale) { return towupper_l(c, locale); }
wint_t wideLower(wint_t c, locale_t locale) { return towlower_l(c, locale); }

// The handlers. Each pops its last real argument first (checking it at once), and its last
// string argument first.

void ordFirst(VirtualMachine& vm) {
    String s = vm.stringStack.pop();
    if (s.empty()) throw RuntimeErrorException(STRING_HAS_LENGTH_0);
    vm.realStack.push(Utf8::decode(s.view(), 0));
}

void ordAt(VirtualMachine& vm) {
    uint32_t pos = popUnsignedArgument(vm);
    String s = vm.stringStack.pop();
    if (pos >= s.length()) throw RuntimeErrorException(INVALID_POSITION);
    vm.realStack.push(Utf8::decode(s.view(), byteOffset(s, pos)));
}

// A code without an encoding gives the NUL character.
void chr(VirtualMachine& vm) {
    uint32_t code = popUnsignedArgument(vm);
    if (code < 0x80) {
        vm.stringStack.push(vm.asciiCharacter(static_cast<char>(code)));
        return;
    }
    std::string out;
    Utf8::append(out, code > MAX_CODE_POINT ? 0 : code);
    vm.stringStack.push(String(out, 1));
}

void stringLength(VirtualMachine& vm) {
    String s = vm.stringStack.pop();
    vm.realStack.push(s.length());
}

// One character of a string of one-byte characters, the commonest cut in loops, when that
// character's string is already cached: taken without working out a range and without the
// general cut's saved registers. False leaves the cut to cutToPart.
[[gnu::always_inline]] inline bool cutToCachedCharacter(VirtualMachine& vm, String& s, uint32_t start) {
    if (start >= s.length() || s.length() == 1 || s.byteSize() != s.length()) return false;
    char c = s.data()[start];
    if (static_cast<unsigned char>(c) >= 0x80) return false;
    const String& character = vm.madeAsciiCharacter(c);
    if (character.empty()) return false;
    s = character;
    return true;
}

// Cuts s, which lies on the string stack, down to its characters [start, start + count) in
// place: a whole string stays as it is, one ASCII character comes from the machine's shared
// ones.
[[gnu::noinline]] void cutToPart(VirtualMachine& vm, String& s, uint32_t start, uint32_t count) {
    if (start == 0 && count >= s.length()) return;
    if (start >= s.length() || count == 0) {
        s = String();
        return;
    }
    // One character of a string of one-byte characters, taken without working out a range.
    if (count == 1 && s.byteSize() == s.length()) {
        char c = s.data()[start];
        if (static_cast<unsigned char>(c) < 0x80) {
            s = vm.asciiCharacter(c);
            return;
        }
    }
    Range range = rangeOf(s, start, count);
    std::string_view bytes(s.data() + range.begin, range.end - range.begin);
    if (bytes.size() == 1 && static_cast<unsigned char>(bytes[0]) < 0x80)
        s = vm.asciiCharacter(bytes[0]);
    else
        s = String(bytes, range.chars);
}

void partToEnd(VirtualMachine& vm) {
    uint32_t start = popUnsignedArgument(vm);
    cutToPart(vm, vm.stringStack.top(), start, UINT32_MAX);
}

void stringRepeat(VirtualMachine& vm) {
    uint32_t n = popUnsignedArgument(vm);
    String s = vm.stringStack.pop();
    vm.stringStack.push(repeat(s, n));
}

void stringInsert(VirtualMachine& vm) {
    String t = vm.stringStack.pop();
    uint32_t pos = popUnsignedArgument(vm);
    String s = vm.stringStack.pop();
    vm.stringStack.push(splice(s, rangeOf(s, pos, 0), t));
}

void stringRemovePart(VirtualMachine& vm) {
    uint32_t count = popUnsignedArgument(vm);
    uint32_t pos = popUnsignedArgument(vm);
    String s = vm.stringStack.pop();
    vm.stringStack.push(splice(s, rangeOf(s, pos, count), String()));
}

void stringReplacePart(VirtualMachine& vm) {
    String t = vm.stringStack.pop();
    uint32_t count = popUnsignedArgument(vm);
    uint32_t pos = popUnsignedArgument(vm);
    String s = vm.stringStack.pop();
    vm.stringStack.push(splice(s, rangeOf(s, pos, count), t));
}

void stringFind(VirtualMachine& vm) {
    String t = vm.stringStack.pop();
    String s = vm.stringStack.pop();
    vm.realStack.push(findFrom(s, t, 0));
}

template <bool ALL>
void stringReplace(VirtualMachine& vm) {
    String u = vm.stringStack.pop();
    String t = vm.stringStack.pop();
    String s = vm.stringStack.pop();
    vm.stringStack.push(replaceOccurrences(s, t, u, ALL));
}

template <char (*ASCII)(char), WideMapping WIDE>
void stringCase(VirtualMachine& vm) {
    String s = vm.stringStack.pop();
    vm.stringStack.push(mapCase<ASCII, WIDE>(s));
}

using Type::Real;

const FunctionRow ROWS[] = {
    {"ord", native<ordFirst>(), Real, {Type::String},
     "The character code of the first character of s; an empty s fails with \"String has length 0.\"."},
    {"ord", native<ordAt>(), Real, {Type::String, Real},
     "The character code at position pos (0-based, rounded); a pos at or past the end fails with "
     "\"Invalid position.\", a negative or nan one with \"Argument out of range.\"."},
    {"chr", native<chr>(), Type::String, {Real},
     "A string of the one character with that code (rounded); a code above 1114111 gives the NUL "
     "character, a negative one fails with \"Argument out of range.\"."},
    {"string_length", native<stringLength>(), Real, {Type::String},
     "The number of characters (not bytes) in s."},
    {"string_part", native<partToEnd>(), Type::String, {Type::String, Real},
     "The characters of s from position start to the end, or the empty string when start is at or past "
     "the end; positions and counts are rounded, and a negative or nan one fails with "
     "\"Argument out of range.\"."},
    {"string_part", {&cutStringPart, nullptr}, Type::String, {Type::String, Real, Real},
     "At most count characters of s from position start, or the empty string when start is at or past "
     "the end; positions and counts are rounded, and a negative or nan one fails with "
     "\"Argument out of range.\"."},
    {"string_repeat", native<stringRepeat>(), Type::String, {Type::String, Real},
     "s written n times; n = 0 gives the empty string, and a negative or nan n fails with "
     "\"Argument out of range.\"."},
    {"string_insert", native<stringInsert>(), Type::String, {Type::String, Real, Type::String},
     "s with t inserted before position pos; a pos past the end appends t; positions and counts are "
     "rounded, and a negative or nan one fails with \"Argument out of range.\"."},
    {"string_remove_part", native<stringRemovePart>(), Type::String, {Type::String, Real, Real},
     "s without count characters from position pos, the range cut at the end of s; positions and "
     "counts are rounded, and a negative or nan one fails with \"Argument out of range.\"."},
    {"string_replace_part",
     native<stringReplacePart>(),
     Type::String,
     {Type::String, Real, Real, Type::String},
     "s with count characters from position pos replaced by t, the range cut at the end of s (a pos at "
     "the end appends t); positions and counts are rounded, and a negative or nan one fails with "
     "\"Argument out of range.\"."},
    {"string_find", native<stringFind>(), Real, {Type::String, Type::String},
     "The position of the first occurrence of t in s, or -1."},
    {"string_find", {&findStringFrom, nullptr}, Real, {Type::String, Type::String, Real},
     "The position (from the start of s) of the first occurrence of t at or after position start, or "
     "-1; positions and counts are rounded, and a negative or nan one fails with "
     "\"Argument out of range.\"."},
    {"string_replace",
     native<stringReplace<true>>(),
     Type::String,
     {Type::String, Type::String, Type::String},
     "s with every occurrence of t replaced by u, left to right and never overlapping; an empty t "
     "changes nothing."},
    {"string_replace_first",
     native<stringReplace<false>>(),
     Type::String,
     {Type::String, Type::String, Type::String},
     "s with the first occurrence of t replaced by u; an empty t changes nothing."},
    {"string_upper", native<stringCase<asciiUpper, wideUpper>>(), Type::String, {Type::String},
     "s with every character mapped to upper case, one character for one."},
    {"string_lower", native<stringCase<asciiLower, wideLower>>(), Type::String, {Type::String},
     "s with every character mapped to lower case, one character for one."},
};

}  // namespace

double positionOf(const String& s, const String& t, double start) {
    return findFrom(s, t, toUnsignedArgument(start));
}

void findStringFrom(VirtualMachine& vm, void*) {
    uint32_t start = popUnsignedArgument(vm);
    String t = vm.stringStack.pop();
    String s = vm.stringStack.pop();
    vm.realStack.push(findFrom(s, t, start));
}

void cutStringPart(VirtualMachine& vm, void*) {
    uint32_t count = popUnsignedArgument(vm);
    uint32_t start = popUnsignedArgument(vm);
    String& s = vm.stringStack.top();
    if (count == 1 && cutToCachedCharacter(vm, s, start)) return;
    cutToPart(vm, s, start, count);
}

std::span<const FunctionRow> stringRows() { return ROWS; }

}  // namespace Norv
