#pragma once

#include <cstdint>

// The process-wide random generator behind random and irandom: two 16-bit multiply-with-carry
// generators combined into 32-bit words. The host seeds it once; runs continue the sequence.
// A host may give a run a generator of its own instead.
namespace Norv {

// The generator's state: two words, all arithmetic on them modulo 2^32.
struct RandomState {
    uint32_t high = 0;  // its output is the upper half of each word
    uint32_t low = 0;   // its output is added to it
};

// Seeds from the wall clock in milliseconds.
void seedRandom();

// Seeds from a given clock reading (only its low 32 bits matter).
void seedRandomFrom(uint32_t milliseconds);

// Advances both generators and returns the next word.
uint32_t nextRandomWord();

// The same for a generator of a host's own (a run's, VirtualMachine::randomState).
void seedRandomFrom(RandomState& state, uint32_t milliseconds);
uint32_t nextRandomWord(RandomState& state);

// The low 32 bits of the wall clock in milliseconds.
uint32_t clockMilliseconds();

}  // namespace Norv
