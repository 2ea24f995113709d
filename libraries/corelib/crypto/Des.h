#pragma once

#include <cstdint>

namespace ZorvatCorelib {

// The DES unit of the core library's ciphers (FIPS 46-3). Three process-wide key registers,
// called main, second and third, each hold one key schedule: 32 subkey words, two for each of
// the 16 rounds. The set-up operations fill registers, the block operations read them.
//
// Thread rule: the registers are process-wide and unguarded; use the unit from one thread at a
// time. Every cipher method sets the registers afresh before it uses them.
//
// Directions: 0 enciphers, 1 deciphers (the same schedule in reverse round order). A block of
// 8 bytes is read as two big-endian 32-bit words. Parity bits of keys are ignored. Input and
// output of every block operation may be the same buffer.

constexpr int kDesEncipher = 0;
constexpr int kDesDecipher = 1;
constexpr int kDesScheduleWords = 32;

// The schedule of 8 key bytes into the main register.
void desSetKey(const unsigned char* key, int direction);
void desSaveKey(std::uint32_t* words);        // 32 words out of the main register
void desLoadKey(const std::uint32_t* words);  // 32 words into the main register

// Single DES of one block under the main register.
void desBlock(const unsigned char* in, unsigned char* out);
// Initial permutation, 16 rounds with the 32 subkey words of schedule, final permutation; the
// two words of block are replaced by the result.
void desCore(std::uint32_t* block, const std::uint32_t* schedule);

// Two-key triple DES: the second register gets bytes 8-15 in the opposite direction, the main
// and the third register bytes 0-7 in the given direction.
void desSetKey2(const unsigned char* key, int direction);
// Three-key triple DES. Enciphering: main = bytes 0-7 enciphering, second = bytes 8-15
// deciphering, third = bytes 16-23 enciphering. Deciphering: main = bytes 16-23 deciphering,
// second = bytes 8-15 enciphering, third = bytes 0-7 deciphering.
void desSetKey3(const unsigned char* key, int direction);
// One block through the main, the second and the third register in turn.
void desTripleBlock(const unsigned char* in, unsigned char* out);
// Two blocks through each register in turn; between the registers the first block's second
// word and the second block's first word change places.
void desTripleBlock2(const unsigned char* in, unsigned char* out);
void desSaveKeys(std::uint32_t* words);        // 96 words: main, second, third
void desLoadKeys(const std::uint32_t* words);  // 96 words: main, second, third

// Keys made from a pass phrase: 8, 16 or 24 key bytes. The characters of text, up to its NUL,
// are folded into a fixed start key a key length at a time, each fold followed by a triple-DES
// transform of the key; the text is wiped with NUL bytes as it is read. The registers are as
// before when these return.
// REQUIRES: text is writable and ends with a NUL byte.
void desKeyFromText(char* text, unsigned char* key);
void desKey2FromText(char* text, unsigned char* key);
void desKey3FromText(char* text, unsigned char* key);

}  // namespace ZorvatCorelib
