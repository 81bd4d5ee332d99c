#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "support/seeded_bytes.h"
#include "text/base64.h"
#include "text/sha256.h"

namespace {

using Kernel = text::Sha256::Kernel;

struct HashCase {
  const char* name;
  std::string input;
  const char* digest;
};

// The published test vectors, and inputs around the 56- and 64-byte edges where the padding
// takes one block or two.
std::vector<HashCase> KnownVectors() {
  return {
      {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"two blocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"896 bits",
       "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {"55 bytes: length fits the block", std::string(55, 'x'),
       "d5e285683cd4efc02d021a5c62014694958901005d6f71e89e0989fac77e4072"},
      {"56 bytes: length needs another block", std::string(56, 'x'),
       "04c26261370ee7541549d16dee320c723e3fd14671e66a099afe0a377c16888e"},
      {"63 bytes", std::string(63, 'x'), "75220b47218278e656f2013bb8f0c455a25eaf01e86c64924e9d48d89776d6f2"},
      {"64 bytes", std::string(64, 'x'), "7ce100971f64e7001e8fe5a51973ecdfe1ced42befe7ee8d5fd6219506b5393c"},
      {"65 bytes", std::string(65, 'x'), "9537c5fdf120482f7d58d25e9ed583f52c02b4e304ea814db1633ad565aed7e9"},
      {"119 bytes: the length fits the second block", std::string(119, 'x'),
       "000b48d4edf0fa7bee3c6236ecd2785baa5db4eeb8bb54341b029e0d9fa5fb0c"},
      {"120 bytes: the length needs a third block", std::string(120, 'x'),
       "13f05a0b594787f5ecd315edc96141bd3243203d1b7d4f0836f37308b276ba98"},
      {"a million a", std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
}

// The digest of input fed to kernel in pieces of the given sizes, in turn, again and again.
std::string DigestInPieces(Kernel kernel, std::string_view input, std::initializer_list<size_t> sizes) {
  text::Sha256 hash(kernel);
  for (size_t at = 0; at < input.size();) {
    for (size_t size : sizes) {
      hash.Update(input.substr(at, size));
      at += std::min(size, input.size() - at);
    }
  }
  return hash.HexDigest();
}

TEST(Sha256, MatchesKnownVectors) {
  for (const HashCase& c : KnownVectors()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text::Sha256Hex(c.input), c.digest);
  }
}

// Both kernels, with the input whole and cut so that pieces end before, on and after the
// block edges, and in single bytes with empty pieces between them.
TEST(Sha256, EachKernelMatchesKnownVectorsHoweverCut) {
  for (const Kernel kernel : {Kernel::kFastest, Kernel::kPortable}) {
    SCOPED_TRACE(kernel == Kernel::kPortable ? "portable"
                 : text::Sha256::Accelerated() ? "SHA instructions"
                                               : "fastest, which is portable here");
    for (const HashCase& c : KnownVectors()) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(DigestInPieces(kernel, c.input, {c.input.size()}), c.digest);
      EXPECT_EQ(DigestInPieces(kernel, c.input, {1, 0}), c.digest);
      EXPECT_EQ(DigestInPieces(kernel, c.input, {63, 2}), c.digest);
      EXPECT_EQ(DigestInPieces(kernel, c.input, {7, 64, 129, 55}), c.digest);
      EXPECT_EQ(DigestInPieces(kernel, c.input, {65, 1000, 3}), c.digest);
    }
  }
}

// Every length up to a few blocks, of bytes of any value (every bit pattern in the message
// words), each kernel fed in pieces of random sizes: both give the digest of the whole.
TEST(Sha256, KernelsAgreeOnAnyBytes) {
  testing_support::SeededBytes random(256);
  for (size_t size = 0; size <= 300; ++size) {
    SCOPED_TRACE(size);
    const std::string bytes = random.Bytes(size);
    const std::string portable = DigestInPieces(Kernel::kPortable, bytes, {size});
    text::Sha256 fastest(Kernel::kFastest);
    for (size_t at = 0; at < size;) {
      const size_t piece = random.Next() % 130;
      fastest.Update(std::string_view(bytes).substr(at, piece));
      at += std::min(piece, size - at);
    }
    EXPECT_EQ(fastest.HexDigest(), portable);
  }
}

struct Base64Case {
  const char* name;
  std::string bytes;
  const char* text;
};

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
  const Base64Case cases[] = {
      {"empty", "", ""},
      {"one byte, two pads", "f", "Zg=="},
      {"two bytes, one pad", "fo", "Zm8="},
      {"three bytes", "foo", "Zm9v"},
      {"six bytes", "foobar", "Zm9vYmFy"},
      {"high bits and both extra characters", "\xfb\xff\xbf", "+/+/"},
      {"NUL bytes", std::string("\0\0", 2), "AAA="},
  };
  for (const Base64Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text::EncodeBase64(c.bytes), c.text);
    EXPECT_EQ(text::DecodeBase64(c.text), c.bytes);
  }
}

// Each byte string has only one accepted text. Zh== would also give f, but h is 33, binary 100001,
// and the four bits that no byte uses must be zero, as in g, 100000. Zm9= fails likewise on its
// two spare bits. The others have missing or misplaced padding, or a character outside the
// alphabet.
TEST(Base64, RejectsWhatItNeverWrites) {
  for (const char* bad : {"Zg", "Zg=", "Z===", "Zm9v!A==", "Zh==", "Zm9=", "=Zg=", "Zg==Zg==", "Zm 9v"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(text::DecodeBase64(bad), std::nullopt);
  }
}

// Sizes 0 to 50 pass through each remainder of a division by three, so endings with no pad, one
// pad and two pads all occur.
TEST(Base64, EveryByteStringComesBack) {
  testing_support::SeededBytes random(16);
  for (size_t size = 0; size <= 50; ++size) {
    const std::string bytes = random.Bytes(size);
    EXPECT_EQ(text::DecodeBase64(text::EncodeBase64(bytes)), bytes);
  }
}

}  // namespace
