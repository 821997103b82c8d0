#pragma once

namespace Norv {

// Scans of the source text that test eight bytes at a time where the text allows (the UTF-8
// check, runs of spaces). NORV_WORD_SCAN=0 in the environment makes them go byte by byte,
// for comparisons.
bool wordScansWanted();

}  // namespace Norv
