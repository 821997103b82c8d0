#pragma once

#include <cstdint>

// The process-wide random generator behind random and irandom: two 16-bit multiply-with-carry
// generators combined into 32-bit words. The host seeds it once; runs continue the sequence.
namespace Norv {

// Seeds from the wall clock in milliseconds.
void seedRandom();

// Seeds from a given clock reading (only its low 32 bits matter).
void seedRandomFrom(uint32_t milliseconds);

// Advances both generators and returns the next word.
uint32_t nextRandomWord();

}  // namespace Norv
