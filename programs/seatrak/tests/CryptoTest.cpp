/*
 * Tests the data-log crypto facade and the keys an installation can give it. A digest handle is
 * created, fed text with addToDigest, and signed into a check line; verifierView recomputes that
 * line in the form a stored line names. The facade tests assert that null handles fail quietly,
 * that any flipped, cut or appended byte changes the line, that the first signature freezes the
 * digest until resetDigest, and that saved state undoes later text. The InstallationKeys fixture
 * writes key files and a settings store to test readKeyFile's parsing, permission checks and
 * messages, and loadInstallationKeys' choice at start-up. Key material is process-wide, so each
 * fixture's TearDown restores the built-in keys.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <string>
#include <vector>

#include "common/Exception.h"
#include "corelib/crypto/Crypto.h"
#include "corelib/crypto/Signature.h"
#include "seatrak/datalog/Crypto.h"
#include "testsupport/TestSupport.h"
#ifdef _WIN32
#include "testsupport/win32/TestRegistry.h"
#endif

namespace {

using Zorvat::Crypto;
using Signature = ZorvatCorelib::Crypto::Signature;
using CoreCrypto = ZorvatCorelib::Crypto;

// A data log as the writer produces it: header lines, records, one text per poll.
const std::vector<std::string> kPolls = {
    "@version=2.5\n@client=host1\n@server=27000@licsrv\n",
    "F|CAD_BASE|3|alice|ws12|1700000000\nF|CAD_BASE|3|bob|ws13|1700000060\n",
    std::string("F|SOLVER|1|carol|ws\\14|1700000120\n") + std::string(1, '\0') + "\xff\n",
};

// Concatenates the polls in order, giving the bytes that a digest fed poll by poll must match when
// fed in one piece.
std::string joined() {
  std::string all;
  for (const auto& poll : kPolls) all += poll;
  return all;
}

// The check line of a version 24+ log over bytes, fed in one piece.
std::string checkLineOf(const std::string& bytes, bool bare = false) {
  Signature* digest = nullptr;
  // createDigest fills the nullptr handle through its reference parameter; every test here passes
  // true as its second argument.
  Crypto::createDigest(digest, true);
  EXPECT_TRUE(Crypto::addToDigest(digest, bytes));
  // bare selects the 32-character form that BareCheckLineOfOldVersionsVerifiesInItsOwnForm checks;
  // otherwise the result is the 71-character line that begins with C2(S2):.
  std::string line =
      bare ? Crypto::getSignatureDES16(digest, false) : Crypto::getSignatureAES(digest, true);
  // The handle is passed by reference; the null-handle test shows that deleteDigest leaves it
  // nullptr.
  Crypto::deleteDigest(digest);
  return line;
}

// What a verifier computes for a file whose check line is line.
std::string verifierView(const std::string& bytes, const std::string& line) {
  Signature* digest = nullptr;
  Crypto::createDigest(digest, true);
  Crypto::addToDigest(digest, bytes);
  // getSignatureLike takes the method from line's header and signs bytes in that form, so a result
  // equal to line means the file verifies.
  std::string like = Crypto::getSignatureLike(digest, line);
  Crypto::deleteDigest(digest);
  return like;
}

class CryptoFacade : public ::testing::Test {
 protected:
  // setKeyMaterial changes keys that outlive a single test, so each test ends by restoring the
  // built-in keys; otherwise a key-file test would change the lines that later tests compare
  // against.
  void TearDown() override { CoreCrypto::setKeyMaterial(CoreCrypto::builtInKeys()); }
};

TEST_F(CryptoFacade, NullHandleGivesFalseOrEmptyAndNeverThrows) {
  Signature* digest = nullptr;
  Signature::State state{};
  // Every call on a null handle returns false or an empty string rather than throwing, and
  // deleteDigest accepts null.
  EXPECT_FALSE(Crypto::addToDigest(digest, "x"));
  EXPECT_EQ("", Crypto::getSignatureAES(digest, true));
  EXPECT_EQ("", Crypto::getSignatureDES(digest, true));
  EXPECT_EQ("", Crypto::getSignatureDES16(digest, false));
  EXPECT_EQ("", Crypto::getSignatureLike(digest, "C2(S2):00"));
  EXPECT_FALSE(Crypto::isSignature(digest, std::string(32, 'A')));
  EXPECT_FALSE(Crypto::saveDigestState(digest, state));
  EXPECT_FALSE(Crypto::restoreDigestState(digest, state));
  EXPECT_FALSE(Crypto::resetDigest(digest));
  Crypto::deleteDigest(digest);
  EXPECT_EQ(nullptr, digest);
}

TEST_F(CryptoFacade, CheckLineOfPiecesEqualsSignatureLikeOverTheBytesBeforeIt) {
  Signature* digest = nullptr;
  Crypto::createDigest(digest, true);
  for (const auto& poll : kPolls) ASSERT_TRUE(Crypto::addToDigest(digest, poll));
  const std::string line = Crypto::getSignatureAES(digest, true);
  Crypto::deleteDigest(digest);

  // 71 is the 7 characters of the header C2(S2): plus 64 signature characters, the same shape
  // FormTestNeedsAHandle accepts.
  EXPECT_EQ(71u, line.size());
  EXPECT_EQ(0u, line.find("C2(S2):"));
  // The line from pieces must equal the line over their join, so feeding the text in several calls
  // gives the same signature.
  EXPECT_EQ(line, checkLineOf(joined()));
  EXPECT_EQ(line, verifierView(joined(), line));
  // A verifier that names the methods instead of their codes reads the same check line.
  EXPECT_EQ(line, verifierView(joined(), "AES(MD5):" + line.substr(7)));
}

TEST_F(CryptoFacade, BareCheckLineOfOldVersionsVerifiesInItsOwnForm) {
  const std::string line = checkLineOf(joined(), true);
  EXPECT_EQ(32u, line.size());
  EXPECT_EQ(line, verifierView(joined(), line));
  std::string edited = joined();
  // XOR with 1 flips the lowest bit of one header byte, and the bare form must then disagree as
  // well.
  edited[3] ^= 1;
  EXPECT_NE(line, verifierView(edited, line));
}

TEST_F(CryptoFacade, FlippingAnyByteBeforeTheCheckLineIsDetected) {
  const std::string bytes = joined();
  for (const bool bare : {false, true}) {
    const std::string line = checkLineOf(bytes, bare);
    for (std::size_t position = 0; position < bytes.size(); ++position) {
      // 0x01 and 0x80 flip the lowest and the highest bit of each byte, including the NUL and 0xff
      // bytes in the last poll: 2 forms × every position × 2 flips.
      for (const unsigned char flip : {0x01, 0x80}) {
        std::string edited = bytes;
        edited[position] = static_cast<char>(edited[position] ^ flip);
        ASSERT_NE(line, verifierView(edited, line))
            << "position " << position << " flip " << int{flip} << (bare ? " bare" : "");
      }
    }
  }
}

TEST_F(CryptoFacade, CuttingOrExtendingTheFileIsDetected) {
  const std::string bytes = joined();
  const std::string line = checkLineOf(bytes);
  // Every proper prefix, down to the empty string at length 0, must fail to verify.
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    ASSERT_NE(line, verifierView(bytes.substr(0, length), line)) << "cut to " << length;
  }
  EXPECT_NE(line, verifierView(bytes + "\n", line));
  // Appending the check line itself after the data, as a written log holds it, must also fail to
  // verify.
  EXPECT_NE(line, verifierView(bytes + line + "\n", line));
}

TEST_F(CryptoFacade, FirstSignatureFinalisesTheDigestUntilReset) {
  Signature* digest = nullptr;
  Crypto::createDigest(digest, true);
  // A digest that has received no text, not even an empty string, signs to an empty result.
  EXPECT_EQ("", Crypto::getSignatureAES(digest, true));  // no data yet
  // An empty add still counts as data: the empty log gets a full 71-character line.
  ASSERT_TRUE(Crypto::addToDigest(digest, ""));
  const std::string emptyLog = Crypto::getSignatureAES(digest, true);
  EXPECT_EQ(71u, emptyLog.size());
  // Once signed, the digest refuses more text and keeps returning the line it gave first.
  EXPECT_FALSE(Crypto::addToDigest(digest, "late"));
  EXPECT_EQ(emptyLog, Crypto::getSignatureAES(digest, true));

  // After resetDigest the digest starts again from nothing, so its next line equals that of a
  // fresh digest over late alone.
  ASSERT_TRUE(Crypto::resetDigest(digest));
  EXPECT_TRUE(Crypto::addToDigest(digest, "late"));
  EXPECT_EQ(checkLineOf("late"), Crypto::getSignatureAES(digest, true));
  Crypto::deleteDigest(digest);
}

TEST_F(CryptoFacade, RestoredStateUndoesTextAddedSince) {
  Signature* digest = nullptr;
  Crypto::createDigest(digest, true);
  Crypto::addToDigest(digest, kPolls[0]);
  Signature::State state{};
  // The saved state holds the digest after kPolls[0]. Restoring it drops withdrawn text, so the
  // final line equals a digest over the first two polls only.
  ASSERT_TRUE(Crypto::saveDigestState(digest, state));
  Crypto::addToDigest(digest, "withdrawn text");
  ASSERT_TRUE(Crypto::restoreDigestState(digest, state));
  Crypto::addToDigest(digest, kPolls[1]);
  EXPECT_EQ(checkLineOf(kPolls[0] + kPolls[1]), Crypto::getSignatureAES(digest, true));
  Crypto::deleteDigest(digest);
}

TEST_F(CryptoFacade, SignatureLikeOfAnUnknownHeaderIsEmpty) {
  Signature* digest = nullptr;
  Crypto::createDigest(digest, true);
  Crypto::addToDigest(digest, "x");
  // An unknown method or digest name after C2 gives an empty result, but the header C0 with an
  // unknown digest yields the marker C0(-ERROR-): instead.
  EXPECT_EQ("", Crypto::getSignatureLike(digest, "RSA(S2):00"));
  EXPECT_EQ("", Crypto::getSignatureLike(digest, "C2(SHA):00"));
  EXPECT_EQ("C0(-ERROR-):", Crypto::getSignatureLike(digest, "C0(SHA):00"));
  Crypto::deleteDigest(digest);
}

TEST_F(CryptoFacade, FormTestNeedsAHandle) {
  Signature* digest = nullptr;
  Crypto::createDigest(digest, true);
  // 32 characters pass as the bare form and 33 do not; the C2(S2): header followed by 64 hex
  // digits also passes. On a null handle the same call returns false.
  EXPECT_TRUE(Crypto::isSignature(digest, std::string(32, 'a')));
  EXPECT_FALSE(Crypto::isSignature(digest, std::string(33, 'a')));
  EXPECT_TRUE(Crypto::isSignature(digest, "C2(S2):" + std::string(64, 'F')));
  Crypto::deleteDigest(digest);
}

TEST_F(CryptoFacade, CipherOperationsReportFailureWithoutTouchingTheResult) {
  // The texts hold a NUL and backslashes to check that both survive a round trip; the third is 100
  // backslashes.
  const std::string texts[] = {"abc", std::string("\0\\0\\", 4), std::string(100, '\\')};
  for (const auto& text : texts) {
    std::string cipher;
    std::string plain;
    ASSERT_TRUE(Crypto::encryptAES(text, cipher));
    ASSERT_TRUE(Crypto::decryptAES(cipher, plain));
    EXPECT_EQ(text, plain);
    ASSERT_TRUE(Crypto::encryptDES(text, cipher));
    ASSERT_TRUE(Crypto::decryptDES(cipher, plain));
    EXPECT_EQ(text, plain);
    ASSERT_TRUE(Crypto::encryptDES16(text, cipher));
    // DES16 output is 16 characters for each of the three texts, and decryptDES16 of it fails
    // without writing to plain.
    EXPECT_EQ(16u, cipher.size());
    plain = "untouched";
    EXPECT_FALSE(Crypto::decryptDES16(cipher, plain));
    EXPECT_EQ("untouched", plain);
  }
  // Empty plaintext and the given malformed ciphertexts make each call fail, and result keeps its
  // old value.
  std::string result = "untouched";
  EXPECT_FALSE(Crypto::encryptAES("", result));
  EXPECT_FALSE(Crypto::encryptDES("", result));
  EXPECT_FALSE(Crypto::encryptDES16("", result));
  EXPECT_FALSE(Crypto::decryptAES(std::string(24, 'x'), result));
  EXPECT_FALSE(Crypto::decryptDES(std::string(12, 'x'), result));
  EXPECT_EQ("untouched", result);
}

// ------------------------------------------------------------------------ installation keys

const char kAesHex[] = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
// 48 hex digits give the 24 des bytes, of which the test reads des[0] and des[23].
const char kDesHex[] = "0123456789abcdef23456789abcdef01456789abcdef0123";
// 16 hex digits give the 8 des16 bytes.
const char kDes16Hex[] = "133457799bbcdff1";
// 32 hex digits give the MD5 start words loaded into md5Start.
const char kMd5Hex[] = "67452301efcdab8998badcfe10325476";

// Puts a comment, a blank line, blanks and a tab around '=', and trailing blanks into one
// well-formed text, so each parse of it also exercises the parser's tolerance.
std::string keyFileText() {
  return std::string("# keys of this installation\n\naes = ") + kAesHex + "\ndes=" + kDesHex +
         "\n  des16 =\t" + kDes16Hex + "  \nmd5 = " + kMd5Hex + "\n";
}

class InstallationKeys : public CryptoFacade {
 protected:
  // Writes a key file open to its owner only, unless told otherwise. On Windows the access list
  // plays the mode: Everyone may read when the mode lets group or others in.
  std::string writeKeyFile(const std::string& text, mode_t mode = 0600) {
    // Every call writes the same path, so a second call in a test replaces the first file.
    const std::string path = dir_.file("signature.keys");
    EXPECT_TRUE(ZorvatTest::writeFile(path, text));
    // chmod after writing sets the exact mode regardless of the process umask.
    EXPECT_EQ(0, ::chmod(path.c_str(), mode));
#ifdef _WIN32
    // mode & 077 isolates the group and others bits: 0600 gives 0 and 0644 gives 044, so only the
    // latter grants Everyone read.
    EXPECT_TRUE(ZorvatTest::setFileAccess(path, (mode & 077) != 0 ? "(A;;FR;;;WD)" : ""));
#endif
    return path;
  }

  // The settings store with these lines; its location, for ZORVAT_ENV. The store of Windows is
  // the registry: a key of the test's own.
  std::string writeStore(const std::string& lines) {
#ifdef _WIN32
    EXPECT_TRUE(store_.setEntries(lines));
    return store_.path();
#else
    const std::string path = dir_.file("zorvat.conf");
    EXPECT_TRUE(ZorvatTest::writeFile(path, lines));
    return path;
#endif
  }

  // Temporary folder for each test's key file, settings store, folder and named pipe.
  ZorvatTest::TempDir dir_;
#ifdef _WIN32
  ZorvatTest::TestRegistryKey store_{"HKEY_LOCAL_MACHINE"};
#endif
};

TEST_F(InstallationKeys, KeyFileGivesEachKeyInOrder) {
  const CoreCrypto::KeyMaterial keys = Crypto::readKeyFile(writeKeyFile(keyFileText()));
  // kAesHex lists the bytes 00 to 1f, so each aes byte equals its index.
  for (std::size_t i = 0; i < keys.aes.size(); ++i) EXPECT_EQ(i, keys.aes[i]) << i;
  EXPECT_EQ(0x01, keys.des[0]);
  EXPECT_EQ(0x23, keys.des[23]);
  EXPECT_EQ(0x13, keys.des16[0]);
  EXPECT_EQ(0xf1, keys.des16[7]);
  // The standard's start words make the variant digest plain MD5.
  CoreCrypto::setKeyMaterial(keys);
  // A Signature built directly uses the key material that setKeyMaterial has just installed.
  Signature digest(Signature::kMethodMD5, true);
  digest.add("abc");
  EXPECT_EQ("C0(S2):900150983CD24FB0D6963F7D28E17F72",
            digest.getSignature(CoreCrypto::kMethodNone, true, 0));
}

TEST_F(InstallationKeys, AcceptsCommentsCarriageReturnsUpperCaseAndAnyOrder) {
  std::string upper = kAesHex;
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string reordered = std::string("   # comment = ff\r\nmd5=") + kMd5Hex +
                                "\r\n\r\n\tdes16=" + kDes16Hex + "\r\ndes=" + kDesHex +
                                "\r\naes=" + upper;  // no line end after the last line
  // The well-formed text gives the reference keys, and the reordered text must parse to the same
  // bytes.
  const CoreCrypto::KeyMaterial expected = Crypto::readKeyFile(writeKeyFile(keyFileText()));
  const CoreCrypto::KeyMaterial keys = Crypto::readKeyFile(writeKeyFile(reordered));
  EXPECT_EQ(expected.aes, keys.aes);
  EXPECT_EQ(expected.des, keys.des);
  EXPECT_EQ(expected.des16, keys.des16);
  EXPECT_EQ(expected.md5Start, keys.md5Start);
}

TEST_F(InstallationKeys, CheckLineChangesWithTheKeyAndVerifiesWithTheSameKey) {
  const std::string bytes = joined();
  const std::string builtInLine = checkLineOf(bytes);
  const std::string builtInBare = checkLineOf(bytes, true);

  CoreCrypto::setKeyMaterial(Crypto::readKeyFile(writeKeyFile(keyFileText())));
  const std::string line = checkLineOf(bytes);
  const std::string bare = checkLineOf(bytes, true);
  // Installed keys change both forms of the line, and each form still verifies while the same keys
  // are set.
  EXPECT_NE(builtInLine, line);
  EXPECT_NE(builtInBare, bare);
  EXPECT_EQ(line, verifierView(bytes, line));
  EXPECT_EQ(bare, verifierView(bytes, bare));

  // A verifier with other keys rejects the log.
  CoreCrypto::setKeyMaterial(CoreCrypto::builtInKeys());
  EXPECT_NE(line, verifierView(bytes, line));
  EXPECT_NE(bare, verifierView(bytes, bare));
}

TEST_F(InstallationKeys, EachKeyOfTheFileTakesPart) {
  const std::string bytes = joined();
  const CoreCrypto::KeyMaterial base = Crypto::readKeyFile(writeKeyFile(keyFileText()));
  CoreCrypto::setKeyMaterial(base);
  const std::string line = checkLineOf(bytes);
  const std::string bare = checkLineOf(bytes, true);
  CoreCrypto::KeyMaterial other = base;
  // Flipping one bit of aes changes the full line, one bit of des16 changes the bare line, and one
  // bit of md5Start changes both, so each key takes part.
  other.aes[31] ^= 1;
  CoreCrypto::setKeyMaterial(other);
  EXPECT_NE(line, checkLineOf(bytes));
  other = base;
  other.des16[0] ^= 2;
  CoreCrypto::setKeyMaterial(other);
  EXPECT_NE(bare, checkLineOf(bytes, true));
  other = base;
  other.md5Start[3] ^= 1;
  CoreCrypto::setKeyMaterial(other);
  EXPECT_NE(line, checkLineOf(bytes));
  EXPECT_NE(bare, checkLineOf(bytes, true));
}

// Windows editors save text with a byte-order mark: it used to spoil the first line.
TEST_F(InstallationKeys, ByteOrderMarkAtTheStartIsPassedOver) {
  const CoreCrypto::KeyMaterial expected = Crypto::readKeyFile(writeKeyFile(keyFileText()));
  // The UTF-8 byte-order mark, placed before the first comment in one row and before the first key
  // line in the other.
  const std::string bom = "\xEF\xBB\xBF";
  const struct {
    const char* name;
    std::string text;
  } rows[] = {
      {"before a comment", bom + keyFileText()},
      {"before a key", bom + keyFileText().substr(keyFileText().find("aes"))},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const CoreCrypto::KeyMaterial keys = Crypto::readKeyFile(writeKeyFile(r.text));
    EXPECT_EQ(expected.aes, keys.aes);
    EXPECT_EQ(expected.des, keys.des);
    EXPECT_EQ(expected.des16, keys.des16);
    EXPECT_EQ(expected.md5Start, keys.md5Start);
  }
}

// Each system says what lets others in and how to keep the file to its owner; a file kept so
// is read.
TEST_F(InstallationKeys, KeyFileOthersMayReadIsRefusedUntilKeptToItsOwner) {
  // 0644 lets group and others read, so the read must throw FL_ACCESS with a message that gives
  // the platform's remedy.
  const std::string path = writeKeyFile(keyFileText(), 0644);
  try {
    Crypto::readKeyFile(path);
    ADD_FAILURE() << "accepted";
  } catch (const Zorvat::FileException& e) {
    EXPECT_EQ(Zorvat::FileException::FL_ACCESS, e.getCode());
#ifdef _WIN32
    EXPECT_EQ("Signature key file \"" + path +
                  "\" can be read by Everyone (its access list allows it); allow its owner only "
                  "(icacls \"" +
                  path +
                  "\" /inheritance:r /grant:r \"%USERNAME%:F\" /remove *S-1-1-0 *S-1-5-32-545 "
                  "*S-1-5-11)",
              e.getDescription());
#else
    EXPECT_EQ("Signature key file \"" + path +
                  "\" is open to group or others (mode 0644); allow its owner only (chmod 600)",
              e.getDescription());
#endif
  }
  // The same text kept to 0600 is read; aes[31] is 0x1f, the last byte of kAesHex.
  EXPECT_EQ(0x1f, Crypto::readKeyFile(writeKeyFile(keyFileText(), 0600)).aes[31]);
}

// One refused key file: its text, its mode, and a part of the message that names the fault.
struct KeyFileFault {
  const char* name;
  std::string text;  // ignored when setup says otherwise
  mode_t mode;
  const char* reason;
};

std::string without(const std::string& text, const std::string& line) {
  std::string result = text;
  // line must occur in text; when find returns npos, erase throws std::out_of_range.
  result.erase(result.find(line), line.size());
  return result;
}

const KeyFileFault kKeyFileFaults[] = {
    {"open to group", keyFileText(), 0640, "open to group or others (mode 0640)"},
    {"open to others", keyFileText(), 0604, "open to group or others (mode 0604)"},
    {"writable by group", keyFileText(), 0620, "open to group or others"},
    {"executable by others", keyFileText(), 0601, "open to group or others"},
    {"md5 missing", without(keyFileText(), std::string("md5 = ") + kMd5Hex + "\n"), 0600,
     "lacks the keys md5"},
    {"empty file", "", 0600, "lacks the keys aes, des, des16, md5"},
    {"only comments", "# aes = 00\n\n", 0600, "lacks the keys aes, des, des16, md5"},
    {"aes too short", "aes = " + std::string(kAesHex).substr(2) + "\n" + keyFileText(), 0600,
     "line 1: aes needs 64 hex digits, found 62"},
    {"des16 too long", "des16 = " + std::string(kDes16Hex) + "00\n", 0600,
     "line 1: des16 needs 16 hex digits"},
    {"md5 not hex", "md5 = " + std::string(kMd5Hex).substr(1) + "g\n", 0600,
     "line 1: md5 holds a character that is not a hex digit"},
    {"digits split by a blank", "des16 = 13345779 9bbcdff\n", 0600,
     "line 1: des16 holds a character that is not a hex digit"},
    {"key given twice", keyFileText() + "des = " + kDesHex + "\n", 0600, "des is given twice"},
    {"unknown name", "rsa = 00\n", 0600, "line 1: unknown key name"},
    {"names are lower case", std::string("AES = ") + kAesHex + "\n", 0600, "unknown key name"},
    {"line without '='", std::string(kAesHex) + "\n", 0600,
     "line 1: expected \"name = hex digits\""},
    {"byte-order mark not at the start",
     std::string("aes = ") + kAesHex + "\n\xEF\xBB\xBF" + "des = " + kDesHex + "\n", 0600,
     "line 2: unknown key name"},
};

// Each message must quote the path and hold the reason, but no 14-digit run taken from any key
// starting at its third digit.
TEST_F(InstallationKeys, RefusesEveryFaultyKeyFileNamingItButNoKey) {
  for (const auto& c : kKeyFileFaults) {
    SCOPED_TRACE(c.name);
    const std::string path = writeKeyFile(c.text, c.mode);
    try {
      Crypto::readKeyFile(path);
      ADD_FAILURE() << "accepted";
    } catch (const Zorvat::Exception& e) {
      const std::string message = e.getDescription();
      EXPECT_NE(std::string::npos, message.find("\"" + path + "\"")) << message;
      EXPECT_NE(std::string::npos, message.find(c.reason)) << message;
      for (const char* key : {kAesHex, kDesHex, kDes16Hex, kMd5Hex}) {
        EXPECT_EQ(std::string::npos, message.find(std::string(key).substr(2, 14))) << message;
      }
    }
  }
}

TEST_F(InstallationKeys, RefusesAMissingFileAndOneThatIsNoRegularFile) {
  struct Row {
    const char* name;
    std::string path;
    const char* reason;
    int code;
  };
  // A folder and a named pipe exist but are not regular files, so they give FL_ACCESS, while
  // absent paths give FL_EXISTS_NOT.
  ZorvatTest::makeDir(dir_.file("keys.d"), 0700);
  ZorvatTest::makeFifo(dir_.file("keys.fifo"), 0600);
  const Row rows[] = {
      {"missing", dir_.file("absent.keys"), "does not exist", Zorvat::FileException::FL_EXISTS_NOT},
      {"below a missing folder", dir_.file("absent/x.keys"), "does not exist",
       Zorvat::FileException::FL_EXISTS_NOT},
      {"directory", dir_.file("keys.d"), "is not a regular file", Zorvat::FileException::FL_ACCESS},
      {"named pipe", dir_.file("keys.fifo"), "is not a regular file",
       Zorvat::FileException::FL_ACCESS},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    try {
      Crypto::readKeyFile(r.path);
      ADD_FAILURE() << "accepted";
    } catch (const Zorvat::FileException& e) {
      EXPECT_EQ(r.code, e.getCode());
      EXPECT_EQ("Signature key file \"" + r.path + "\" " + r.reason, e.getDescription());
    }
  }
}

TEST_F(InstallationKeys, RefusesAKeyFileItCannotRead) {
  // Mode 0200 denies the owner read, but root reads regardless, so the test only makes sense as a
  // normal user.
  if (ZorvatTest::runsAsRoot()) GTEST_SKIP() << "root reads files without read permission";
  const std::string path = writeKeyFile(keyFileText(), 0200);
  try {
    Crypto::readKeyFile(path);
    ADD_FAILURE() << "accepted";
  } catch (const Zorvat::FileException& e) {
    EXPECT_EQ(Zorvat::FileException::FL_CANNOT_OPEN, e.getCode());
    EXPECT_NE(std::string::npos, e.getDescription().find("cannot be read")) << e.getDescription();
  }
}

TEST_F(InstallationKeys, SettingsStoreEntrySelectsTheKeyFileAtStartUp) {
  const std::string bytes = joined();
  const std::string builtInLine = checkLineOf(bytes);
  const std::string keyFile = writeKeyFile(keyFileText());
  // ScopedEnv points ZORVAT_ENV at the store for this scope; its SignatureKeyFile string entry
  // names the key file that loadInstallationKeys installs.
  ZorvatTest::ScopedEnv store(
      "ZORVAT_ENV",
      writeStore("StartupDebugLevel:long=2\nSignatureKeyFile:string=" + keyFile + "\n"));
  Crypto::loadInstallationKeys();
  // The installed aes bytes must equal what readKeyFile returns for the same file.
  EXPECT_EQ(Crypto::readKeyFile(keyFile).aes, CoreCrypto::keyMaterial().aes);
  const std::string line = checkLineOf(bytes);
  EXPECT_NE(builtInLine, line);
  EXPECT_EQ(line, verifierView(bytes, line));
}

TEST_F(InstallationKeys, WithoutAnEntryTheBuiltInKeysStay) {
  const std::string bytes = joined();
  const std::string builtInLine = checkLineOf(bytes);
  {
    // A store without the entry leaves the built-in keys in place without throwing.
    ZorvatTest::ScopedEnv store("ZORVAT_ENV", writeStore("StartupDebugLevel:long=2\n"));
    Crypto::loadInstallationKeys();
    EXPECT_EQ(builtInLine, checkLineOf(bytes));
  }
  {
    // A store path that does not exist also keeps the built-in keys.
    ZorvatTest::ScopedEnv store("ZORVAT_ENV", dir_.file("no-store.conf"));
    Crypto::loadInstallationKeys();
    EXPECT_EQ(builtInLine, checkLineOf(bytes));
  }
}

TEST_F(InstallationKeys, FaultyEntryOrKeyFileStopsStartUpAndKeepsTheKeys) {
  const std::string bytes = joined();
  const std::string builtInLine = checkLineOf(bytes);
  // An absent file, an empty value, a long instead of a string, and a file open to others must
  // each make loadInstallationKeys throw; the unchanged check line then shows the built-in keys
  // stayed.
  std::vector<std::string> entries = {
      "SignatureKeyFile:string=" + dir_.file("absent.keys"),
      "SignatureKeyFile:string=",
      "SignatureKeyFile:long=5",
  };
  entries.push_back("SignatureKeyFile:string=" + writeKeyFile(keyFileText(), 0644));
  for (const auto& entry : entries) {
    SCOPED_TRACE(entry);
    ZorvatTest::ScopedEnv store("ZORVAT_ENV", writeStore(entry + "\n"));
    EXPECT_THROW(Crypto::loadInstallationKeys(), Zorvat::Exception);
    EXPECT_EQ(builtInLine, checkLineOf(bytes));
  }
}

}  // namespace
