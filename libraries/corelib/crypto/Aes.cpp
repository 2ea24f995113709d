#include "corelib/crypto/Aes.h"

#include <array>
#include <bit>
#include <cstring>

namespace ZorvatCorelib {

namespace {

using Table = std::array<std::uint32_t, 256>;

// State bytes are kept as four big-endian column words: row 0 of a column in its top byte.
struct Tables {
  std::array<std::uint8_t, 256> sbox;
  std::array<std::uint8_t, 256> inverseSbox;
  Table forward[4];  // SubBytes and MixColumns for the byte in row r of a column
  Table reverse[4];  // InvSubBytes and InvMixColumns for the byte in row r
  Table keyMix[4];   // InvMixColumns alone, for the round keys of the inverse cipher
  std::uint32_t roundConstants[10];
};

std::uint8_t times2(std::uint8_t x) {
  return static_cast<std::uint8_t>(x << 1 ^ ((x & 0x80) != 0 ? 0x1B : 0));
}

// Product in GF(2^8) modulo the polynomial of the standard.
std::uint8_t multiply(std::uint8_t a, std::uint8_t b) {
  std::uint8_t product = 0;
  for (; b != 0; b >>= 1, a = times2(a)) {
    if ((b & 1) != 0) product ^= a;
  }
  return product;
}

std::uint32_t column(std::uint8_t r0, std::uint8_t r1, std::uint8_t r2, std::uint8_t r3) {
  return std::uint32_t{r0} << 24 | std::uint32_t{r1} << 16 | std::uint32_t{r2} << 8 | r3;
}

Tables buildTables() {
  Tables t{};
  // Powers of the generator 3 give the logarithms, and with them the inverses.
  std::uint8_t power[255];
  std::uint8_t logarithm[256] = {};
  std::uint8_t x = 1;
  for (int i = 0; i < 255; ++i) {
    power[i] = x;
    logarithm[x] = static_cast<std::uint8_t>(i);
    x = static_cast<std::uint8_t>(x ^ times2(x));
  }
  for (int b = 0; b < 256; ++b) {
    const std::uint8_t inverse = b == 0 ? 0 : power[(255 - logarithm[b]) % 255];
    const std::uint8_t s = inverse ^ std::rotl(inverse, 1) ^ std::rotl(inverse, 2) ^
                           std::rotl(inverse, 3) ^ std::rotl(inverse, 4) ^ 0x63;
    t.sbox[b] = s;
    t.inverseSbox[s] = static_cast<std::uint8_t>(b);
  }
  for (int b = 0; b < 256; ++b) {
    const std::uint8_t s = t.sbox[b];
    const std::uint8_t v = t.inverseSbox[b];
    const auto y = static_cast<std::uint8_t>(b);
    const std::uint32_t mixed = column(multiply(s, 2), s, s, multiply(s, 3));
    const std::uint32_t unmixed =
        column(multiply(v, 14), multiply(v, 9), multiply(v, 13), multiply(v, 11));
    const std::uint32_t keyMixed =
        column(multiply(y, 14), multiply(y, 9), multiply(y, 13), multiply(y, 11));
    for (int row = 0; row < 4; ++row) {
      t.forward[row][b] = std::rotr(mixed, 8 * row);
      t.reverse[row][b] = std::rotr(unmixed, 8 * row);
      t.keyMix[row][b] = std::rotr(keyMixed, 8 * row);
    }
  }
  std::uint8_t constant = 1;
  for (auto& word : t.roundConstants) {
    word = std::uint32_t{constant} << 24;
    constant = times2(constant);
  }
  return t;
}

const Tables& tables() {
  static const Tables built = buildTables();
  return built;
}

std::uint8_t byteOf(std::uint32_t word, int row) {
  return static_cast<std::uint8_t>(word >> (24 - 8 * row));
}

std::uint32_t substituteWord(const Tables& t, std::uint32_t word) {
  return column(t.sbox[byteOf(word, 0)], t.sbox[byteOf(word, 1)], t.sbox[byteOf(word, 2)],
                t.sbox[byteOf(word, 3)]);
}

void loadState(const unsigned char* in, std::uint32_t* s) {
  for (int c = 0; c < 4; ++c) s[c] = column(in[4 * c], in[4 * c + 1], in[4 * c + 2], in[4 * c + 3]);
}

void storeState(const std::uint32_t* s, unsigned char* out) {
  for (int c = 0; c < 4; ++c) {
    for (int row = 0; row < 4; ++row) out[4 * c + row] = byteOf(s[c], row);
  }
}

// The rounds of both directions. Row r of column c comes from column c + r * kShift: 1 is
// ShiftRows for the cipher, 3 (that is, -1) InvShiftRows for the inverse cipher, whose round
// tables and last S-box are passed with its round keys.
template <int kShift>
void runRounds(const std::uint32_t* k, int rounds, const Table (&roundTables)[4],
               const std::array<std::uint8_t, 256>& sbox, const unsigned char* in,
               unsigned char* out) {
  std::uint32_t s[4];
  loadState(in, s);
  for (int c = 0; c < 4; ++c) s[c] ^= k[c];
  for (int round = 1; round < rounds; ++round) {
    k += 4;
    std::uint32_t next[4];
    for (int c = 0; c < 4; ++c) {
      next[c] = roundTables[0][byteOf(s[c], 0)] ^ roundTables[1][byteOf(s[(c + kShift) & 3], 1)] ^
                roundTables[2][byteOf(s[(c + 2 * kShift) & 3], 2)] ^
                roundTables[3][byteOf(s[(c + 3 * kShift) & 3], 3)] ^ k[c];
    }
    std::memcpy(s, next, sizeof s);
  }
  k += 4;
  std::uint32_t last[4];
  for (int c = 0; c < 4; ++c) {
    last[c] =
        column(sbox[byteOf(s[c], 0)], sbox[byteOf(s[(c + kShift) & 3], 1)],
               sbox[byteOf(s[(c + 2 * kShift) & 3], 2)], sbox[byteOf(s[(c + 3 * kShift) & 3], 3)]) ^
        k[c];
  }
  storeState(last, out);
}

}  // namespace

void aesMakeTables() { tables(); }

void aesExpandKey(AesContext& context, const unsigned char* key, int bits) {
  if (bits != 128 && bits != 192 && bits != 256) return;
  const Tables& t = tables();
  const int keyWords = bits / 32;
  const int rounds = keyWords + 6;
  const int total = 4 * (rounds + 1);
  std::uint32_t* w = context.encipherKeys;
  for (int i = 0; i < keyWords; ++i) {
    w[i] = column(key[4 * i], key[4 * i + 1], key[4 * i + 2], key[4 * i + 3]);
  }
  for (int i = keyWords; i < total; ++i) {
    std::uint32_t temp = w[i - 1];
    if (i % keyWords == 0) {
      temp = substituteWord(t, std::rotl(temp, 8)) ^ t.roundConstants[i / keyWords - 1];
    } else if (keyWords > 6 && i % keyWords == 4) {
      temp = substituteWord(t, temp);
    }
    w[i] = w[i - keyWords] ^ temp;
  }
  // The inverse cipher takes the round keys backwards; all but the outer two pass through
  // InvMixColumns so that it can run the rounds in the same order of steps as the cipher.
  std::uint32_t* d = context.decipherKeys;
  for (int round = 0; round <= rounds; ++round) {
    for (int c = 0; c < 4; ++c) {
      const std::uint32_t word = w[4 * (rounds - round) + c];
      d[4 * round + c] = round == 0 || round == rounds
                             ? word
                             : t.keyMix[0][byteOf(word, 0)] ^ t.keyMix[1][byteOf(word, 1)] ^
                                   t.keyMix[2][byteOf(word, 2)] ^ t.keyMix[3][byteOf(word, 3)];
    }
  }
  context.rounds = rounds;
}

void aesEncryptBlock(const AesContext& context, const unsigned char* in, unsigned char* out) {
  const Tables& t = tables();
  runRounds<1>(context.encipherKeys, context.rounds, t.forward, t.sbox, in, out);
}

void aesDecryptBlock(const AesContext& context, const unsigned char* in, unsigned char* out) {
  const Tables& t = tables();
  runRounds<3>(context.decipherKeys, context.rounds, t.reverse, t.inverseSbox, in, out);
}

void aesCbcEncrypt(const AesContext& context, unsigned char* chain, const unsigned char* in,
                   unsigned char* out, std::size_t length) {
  for (std::size_t offset = 0; offset < length; offset += 16) {
    unsigned char block[16];
    for (int i = 0; i < 16; ++i) block[i] = in[offset + i] ^ chain[i];
    aesEncryptBlock(context, block, out + offset);
    std::memcpy(chain, out + offset, 16);
  }
}

void aesCbcDecrypt(const AesContext& context, unsigned char* chain, const unsigned char* in,
                   unsigned char* out, std::size_t length) {
  for (std::size_t offset = 0; offset < length; offset += 16) {
    unsigned char cipherBlock[16];
    std::memcpy(cipherBlock, in + offset, 16);  // out may overwrite it
    aesDecryptBlock(context, cipherBlock, out + offset);
    for (int i = 0; i < 16; ++i) out[offset + i] ^= chain[i];
    std::memcpy(chain, cipherBlock, 16);
  }
}

}  // namespace ZorvatCorelib
