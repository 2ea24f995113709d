/*
 * Implements DES from the standard's bit-numbered tables, with the final permutation and eight
 * combined selection-and-P tables computed at compile time. makeSchedule turns 8 key bytes into 32
 * packed subkey words, two per round, and writes them into one of three process-wide registers;
 * the set-up functions choose which bytes and direction go to each register. desCore runs one
 * block under a given schedule, and the block functions chain it over the main register or all
 * three in turn. keyFromText saves all registers, replaces them with its start key to derive a key
 * from text, and loads the saved words back before it returns.
 */
#include "corelib/crypto/Des.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <utility>

namespace ZorvatCorelib {

namespace {

// Bit positions in the tables count from 1 at the most significant bit, as the standard
// writes them.

constexpr std::uint8_t kInitialPermutation[64] = {
    58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,  //
    62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,  //
    57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,  //
    61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};

// The permutation P of the round output; it is folded into kRoundTables and used nowhere else.
constexpr std::uint8_t kRoundPermutation[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23,
                                                26, 5, 18, 31, 10, 2,  8,  24, 14, 32, 27,
                                                3,  9, 19, 13, 30, 6,  22, 11, 4,  25};

// Picks 56 of the 64 key bits; no entry is a multiple of 8, so the lowest bit of every key byte is
// never read.
constexpr std::uint8_t kKeyChoice1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                                          10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                                          63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                                          14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

// Picks the 48 subkey bits from the 56 bits of C and D after each round's rotation.
constexpr std::uint8_t kKeyChoice2[48] = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
    41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

// Rotation counts per round; they add up to 28, so after round 16 both halves are back where
// kKeyChoice1 put them.
constexpr std::uint8_t kKeyShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

// Row r, column c of box b at kSelection[b][16 * r + c].
constexpr std::uint8_t kSelection[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0, 7,  //
     0,  15, 7,  4, 14, 2,  13, 1,  10, 6,  12, 11, 9,  5,  3, 8,  //
     4,  1,  14, 8, 13, 6,  2,  11, 15, 12, 9,  7,  3,  10, 5, 0,  //
     15, 12, 8,  2, 4,  9,  1,  7,  5,  11, 3,  14, 10, 0,  6, 13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7, 2,  13, 12, 0, 5,  10,  //
     3,  13, 4,  7,  15, 2,  8,  14, 12, 0, 1,  10, 6,  9, 11, 5,   //
     0,  14, 7,  11, 10, 4,  13, 1,  5,  8, 12, 6,  9,  3, 2,  15,  //
     13, 8,  10, 1,  3,  15, 4,  2,  11, 6, 7,  12, 0,  5, 14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7,  11, 4,  2,  8,  //
     13, 7,  0,  9,  3, 4,  6,  10, 2,  8,  5,  14, 12, 11, 15, 1,  //
     13, 6,  4,  9,  8, 15, 3,  0,  11, 1,  2,  12, 5,  10, 14, 7,  //
     1,  10, 13, 0,  6, 9,  8,  7,  4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3, 0,  6,  9,  10, 1,  2, 8, 5,  11, 12, 4,  15,  //
     13, 8,  11, 5, 6,  15, 0,  3,  4,  7, 2, 12, 1,  10, 14, 9,   //
     10, 6,  9,  0, 12, 11, 7,  13, 15, 1, 3, 14, 5,  2,  8,  4,   //
     3,  15, 0,  6, 10, 1,  13, 8,  9,  4, 5, 11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6,  8,  5,  3,  15, 13, 0, 14, 9,   //
     14, 11, 2,  12, 4,  7,  13, 1,  5,  0,  15, 10, 3,  9, 8,  6,   //
     4,  2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,  6,  3, 0,  14,  //
     11, 8,  12, 7,  1,  14, 2,  13, 6,  15, 0,  9,  10, 4, 5,  3},
    {12, 1,  10, 15, 9, 2,  6,  8,  0,  13, 3,  4,  14, 7,  5,  11,  //
     10, 15, 4,  2,  7, 12, 9,  5,  6,  1,  13, 14, 0,  11, 3,  8,   //
     9,  14, 15, 5,  2, 8,  12, 3,  7,  0,  4,  10, 1,  13, 11, 6,   //
     4,  3,  2,  12, 9, 5,  15, 10, 11, 14, 1,  7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0, 8,  13, 3,  12, 9, 7,  5,  10, 6, 1,  //
     13, 0,  11, 7,  4,  9, 1,  10, 14, 3,  5, 12, 2,  15, 8, 6,  //
     1,  4,  11, 13, 12, 3, 7,  14, 10, 15, 6, 8,  0,  5,  9, 2,  //
     6,  11, 13, 8,  1,  4, 10, 7,  9,  5,  0, 15, 14, 2,  3, 12},
    {13, 2,  8,  4, 6,  15, 11, 1,  10, 9,  3,  14, 5,  0,  12, 7,  //
     1,  15, 13, 8, 10, 3,  7,  4,  12, 5,  6,  11, 0,  14, 9,  2,  //
     7,  11, 4,  1, 9,  12, 14, 2,  0,  6,  10, 13, 15, 3,  5,  8,  //
     2,  1,  14, 7, 4,  10, 8,  13, 15, 12, 9,  0,  3,  5,  6,  11}};

// Output bit j (from 1) takes input bit table[j - 1]; both counted from the top of their width.
constexpr std::uint64_t permute(std::uint64_t in, int inBits, const std::uint8_t* table,
                                int outBits) {
  std::uint64_t out = 0;
  // Builds out from the top: each step shifts the bits so far up by one and appends the chosen
  // bit; entry 58 with inBits 64 reads the bit at shift 6.
  for (int j = 0; j < outBits; ++j) out = out << 1 | ((in >> (inBits - table[j])) & 1);
  return out;
}

constexpr std::array<std::uint8_t, 64> invert(const std::uint8_t* table) {
  std::array<std::uint8_t, 64> inverse{};
  // table must hold each of 1-64 exactly once; a value that never occurs leaves a zero entry in
  // the inverse.
  for (int j = 0; j < 64; ++j) inverse[table[j] - 1] = static_cast<std::uint8_t>(j + 1);
  return inverse;
}

// Computed at compile time, as kRoundTables is below.
constexpr std::array<std::uint8_t, 64> kFinalPermutation = invert(kInitialPermutation);

// Selection box b and the permutation P in one step: entry v is the box's output for the six
// input bits v, placed in the box's nibble of the round output and permuted by P. Since P only
// moves bits, the round function is the OR of one entry of each table.
using RoundTables = std::array<std::array<std::uint32_t, 64>, 8>;

constexpr RoundTables makeRoundTables() {
  RoundTables tables{};
  for (int box = 0; box < 8; ++box) {
    for (int v = 0; v < 64; ++v) {
      // The outer bits of v pick the row and the middle four the column: v = 33 (binary 100001)
      // gives row 3, column 0, so box 1 yields 15.
      const int row = (v >> 4 & 2) | (v & 1);
      const int column = v >> 1 & 0x0F;
      // Box 0's output goes to the top nibble and box 7's to the bottom one, the bit order P
      // expects.
      const std::uint64_t nibble = std::uint64_t{kSelection[box][16 * row + column]}
                                   << (28 - 4 * box);
      tables[box][v] = static_cast<std::uint32_t>(permute(nibble, 32, kRoundPermutation, 32));
    }
  }
  return tables;
}

constexpr RoundTables kRoundTables = makeRoundTables();

// Subkey words of one round: the first holds the six-bit groups for boxes 1, 3, 5 and 7 in
// its bytes from the top, the second those for boxes 2, 4, 6 and 8. The expansion E hands box
// i the bits 4i-4 to 4i+1 of r (wrapping around), which a rotation brings to the bottom.
std::uint32_t roundFunction(std::uint32_t r, std::uint32_t odd, std::uint32_t even) {
  // Each rotation is 4 less than the one before because each box's window starts 4 bits later:
  // rotr 27, a left rotation by 5, brings bit 32 and bits 1-5 into the low six places, and the
  // last box needs rotl 1 for bits 28-32 and bit 1. XOR with the subkey group before masking is
  // the expansion followed by the key addition.
  return kRoundTables[0][(std::rotr(r, 27) ^ (odd >> 24)) & 0x3F] |
         kRoundTables[1][(std::rotr(r, 23) ^ (even >> 24)) & 0x3F] |
         kRoundTables[2][(std::rotr(r, 19) ^ (odd >> 16)) & 0x3F] |
         kRoundTables[3][(std::rotr(r, 15) ^ (even >> 16)) & 0x3F] |
         kRoundTables[4][(std::rotr(r, 11) ^ (odd >> 8)) & 0x3F] |
         kRoundTables[5][(std::rotr(r, 7) ^ (even >> 8)) & 0x3F] |
         kRoundTables[6][(std::rotr(r, 3) ^ odd) & 0x3F] |
         kRoundTables[7][(std::rotl(r, 1) ^ even) & 0x3F];
}

std::uint32_t rotateLeft28(std::uint32_t half, int count) {
  // count is 1 or 2 here; the mask drops the bits shifted above bit 27.
  return ((half << count) | (half >> (28 - count))) & 0x0FFFFFFF;
}

void makeSchedule(const unsigned char* key, int direction, std::uint32_t* schedule) {
  std::uint64_t keyBits = 0;
  // Key bytes are read big-endian, so key[0] supplies bits 1-8.
  for (int i = 0; i < 8; ++i) keyBits = keyBits << 8 | key[i];
  const std::uint64_t halves = permute(keyBits, 64, kKeyChoice1, 56);
  // C is the top 28 bits of the 56, D the bottom 28.
  auto c = static_cast<std::uint32_t>(halves >> 28);
  auto d = static_cast<std::uint32_t>(halves & 0x0FFFFFFF);
  for (int round = 0; round < 16; ++round) {
    c = rotateLeft28(c, kKeyShifts[round]);
    d = rotateLeft28(d, kKeyShifts[round]);
    const std::uint64_t subkey = permute(std::uint64_t{c} << 28 | d, 56, kKeyChoice2, 48);
    auto group = [subkey](int box) {  // box from 1
      // group(1) is the top six bits of the 48-bit subkey and group(8) the bottom six.
      return static_cast<std::uint32_t>(subkey >> (48 - 6 * box) & 0x3F);
    };
    // For deciphering, round 0's subkey lands in slot 15, so desCore, which always reads slots in
    // order, uses the subkeys last to first.
    const int slot = direction == kDesEncipher ? round : 15 - round;
    // Packs the groups as roundFunction unpacks them: one byte per box, the odd-numbered boxes in
    // this word from the top.
    schedule[2 * slot] = group(1) << 24 | group(3) << 16 | group(5) << 8 | group(7);
    schedule[2 * slot + 1] = group(2) << 24 | group(4) << 16 | group(6) << 8 | group(8);
  }
}

// Any value other than kDesEncipher counts as deciphering, so its opposite is enciphering.
int opposite(int direction) { return direction == kDesEncipher ? kDesDecipher : kDesEncipher; }

// Reads 4 * count bytes as big-endian words; storeWords writes them back the same way.
void loadWords(const unsigned char* bytes, std::uint32_t* words, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i, bytes += 4) {
    words[i] = std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
               std::uint32_t{bytes[2]} << 8 | bytes[3];
  }
}

void storeWords(const std::uint32_t* words, unsigned char* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i, bytes += 4) {
    bytes[0] = static_cast<unsigned char>(words[i] >> 24);
    bytes[1] = static_cast<unsigned char>(words[i] >> 16);
    bytes[2] = static_cast<unsigned char>(words[i] >> 8);
    bytes[3] = static_cast<unsigned char>(words[i]);
  }
}

// Three schedules of kDesScheduleWords words each; at namespace scope they are zero until a set-up
// call fills them.
struct Registers {
  std::uint32_t main[kDesScheduleWords];
  std::uint32_t second[kDesScheduleWords];
  std::uint32_t third[kDesScheduleWords];
};

// The single instance every function here reads and writes, with no lock.
Registers registers;

// Start key of the pass-phrase derivations.
constexpr unsigned char kPhraseStartKey[24] = {0x29, 0xfd, 0x5e, 0xec, 0x21, 0x3f, 0xde, 0x63,
                                               0x4c, 0x85, 0x9d, 0x6b, 0xf0, 0x5f, 0x7f, 0x51,
                                               0x98, 0x82, 0x4d, 0xc5, 0x02, 0x8b, 0xc5, 0x98};

// Three blocks through each register in turn, with the words at the block seams exchanged
// between the registers.
void tripleBlock3(unsigned char* key) {
  // The 24 key bytes as six words, that is three blocks of two words each.
  std::uint32_t w[6];
  loadWords(key, w, 6);
  auto pass = [&w](const std::uint32_t* schedule) {
    desCore(w, schedule);
    desCore(w + 2, schedule);
    desCore(w + 4, schedule);
  };
  pass(registers.main);
  // Exchanges the last word of each block with the first of the next so the middle pass mixes
  // neighbouring blocks; repeating the swaps after it puts the words back in place for the third
  // pass.
  std::swap(w[2], w[1]);
  std::swap(w[4], w[3]);
  pass(registers.second);
  std::swap(w[2], w[1]);
  std::swap(w[4], w[3]);
  pass(registers.third);
  storeWords(w, key, 6);
}

void keyFromText(char* text, unsigned char* key, std::size_t size) {
  // The caller's schedules are kept so the derivation can use its own start key and still leave
  // the registers as it found them.
  std::uint32_t saved[3 * kDesScheduleWords];
  desSaveKeys(saved);
  // Three-key set-up only for 24 bytes; 8 and 16 both use the two-key set-up from the first 16
  // start-key bytes.
  if (size == 24) {
    desSetKey3(kPhraseStartKey, kDesEncipher);
  } else {
    desSetKey2(kPhraseStartKey, kDesEncipher);
  }
  // The key starts as the first size bytes of the start key.
  std::memcpy(key, kPhraseStartKey, size);
  char* next = text;
  do {
    // XORs up to size characters into the key from its first byte, keeping only the low 7 bits of
    // each, and stops early at the text's NUL.
    for (std::size_t i = 0; i < size && *next != '\0'; ++i, ++next) {
      key[i] ^= static_cast<unsigned char>(*next & 0x7F);
      *next = '\0';
    }
    // The transform matches the key size: one block for 8 bytes, two for 16, three for 24.
    if (size == 8) {
      desTripleBlock(key, key);
    } else if (size == 16) {
      desTripleBlock2(key, key);
    } else {
      tripleBlock3(key);
    }
  } while (*next != '\0');
  desLoadKeys(saved);
}

}  // namespace

// Fills only the main register; second and third keep what they held.
void desSetKey(const unsigned char* key, int direction) {
  makeSchedule(key, direction, registers.main);
}

void desSaveKey(std::uint32_t* words) { std::memcpy(words, registers.main, sizeof registers.main); }

void desLoadKey(const std::uint32_t* words) {
  std::memcpy(registers.main, words, sizeof registers.main);
}

void desCore(std::uint32_t* block, const std::uint32_t* schedule) {
  // Joins the two words with word 0 on top, then applies the initial permutation.
  std::uint64_t bits =
      permute(std::uint64_t{block[0]} << 32 | block[1], 64, kInitialPermutation, 64);
  auto left = static_cast<std::uint32_t>(bits >> 32);
  auto right = static_cast<std::uint32_t>(bits);
  for (int round = 0; round < 16; ++round) {
    // Each round: the new right half is the left half XOR the round function of the right half
    // under this round's two subkey words; the old right becomes the left.
    const std::uint32_t next =
        left ^ roundFunction(right, schedule[2 * round], schedule[2 * round + 1]);
    left = right;
    right = next;
  }
  // The halves leave the last round exchanged.
  bits = permute(std::uint64_t{right} << 32 | left, 64, kFinalPermutation.data(), 64);
  block[0] = static_cast<std::uint32_t>(bits >> 32);
  block[1] = static_cast<std::uint32_t>(bits);
}

void desBlock(const unsigned char* in, unsigned char* out) {
  std::uint32_t w[2];
  // All input is loaded before any output is written, which is what lets in and out be the same
  // buffer.
  loadWords(in, w, 2);
  desCore(w, registers.main);
  storeWords(w, out, 2);
}

void desSetKey2(const unsigned char* key, int direction) {
  // third is copied from main, so bytes 0-7 act first and last. Deciphering gives main and third
  // bytes 0-7 deciphering and second bytes 8-15 enciphering, so desTripleBlock undoes an
  // enciphering pass.
  makeSchedule(key + 8, opposite(direction), registers.second);
  makeSchedule(key, direction, registers.main);
  std::memcpy(registers.third, registers.main, sizeof registers.main);
}

void desSetKey3(const unsigned char* key, int direction) {
  // The deciphering branch also swaps the keys of main and third, so the three passes undo an
  // enciphering pass in reverse order.
  if (direction == kDesEncipher) {
    makeSchedule(key + 8, kDesDecipher, registers.second);
    makeSchedule(key + 16, kDesEncipher, registers.third);
    makeSchedule(key, kDesEncipher, registers.main);
  } else {
    makeSchedule(key + 8, kDesEncipher, registers.second);
    makeSchedule(key, kDesDecipher, registers.third);
    makeSchedule(key + 16, kDesDecipher, registers.main);
  }
}

void desTripleBlock(const unsigned char* in, unsigned char* out) {
  std::uint32_t w[2];
  loadWords(in, w, 2);
  desCore(w, registers.main);
  desCore(w, registers.second);
  desCore(w, registers.third);
  storeWords(w, out, 2);
}

void desTripleBlock2(const unsigned char* in, unsigned char* out) {
  std::uint32_t w[4];
  loadWords(in, w, 4);
  desCore(w, registers.main);
  desCore(w + 2, registers.main);
  // The same seam exchange as tripleBlock3 for two blocks; the second swap puts the words back
  // before the third register.
  std::swap(w[1], w[2]);
  desCore(w, registers.second);
  desCore(w + 2, registers.second);
  std::swap(w[1], w[2]);
  desCore(w, registers.third);
  desCore(w + 2, registers.third);
  storeWords(w, out, 4);
}

void desSaveKeys(std::uint32_t* words) {
  // Offsets 0, 32 and 64 words, the layout desLoadKeys reads back.
  std::memcpy(words, registers.main, sizeof registers.main);
  std::memcpy(words + kDesScheduleWords, registers.second, sizeof registers.second);
  std::memcpy(words + 2 * kDesScheduleWords, registers.third, sizeof registers.third);
}

void desLoadKeys(const std::uint32_t* words) {
  std::memcpy(registers.main, words, sizeof registers.main);
  std::memcpy(registers.second, words + kDesScheduleWords, sizeof registers.second);
  std::memcpy(registers.third, words + 2 * kDesScheduleWords, sizeof registers.third);
}

// Each size selects the matching set-up and transform branch in keyFromText.
void desKeyFromText(char* text, unsigned char* key) { keyFromText(text, key, 8); }
void desKey2FromText(char* text, unsigned char* key) { keyFromText(text, key, 16); }
void desKey3FromText(char* text, unsigned char* key) { keyFromText(text, key, 24); }

}  // namespace ZorvatCorelib
