#pragma once

namespace Norv {

// Scans of the source text that test eight bytes at a time where the text allows (the UTF-8
// check, runs of spaces), and the string searches' scan for a pattern's first two bytes.
// NORV_WORD_SCAN=0 in the environment makes the source scans go byte by byte and the searches
// look for the first byte alone, for comparisons.
bool wordScansWanted();

}  // namespace Norv
