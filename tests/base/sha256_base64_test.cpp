// The library-backed SHA-256 and Base64 of the platform layer: known values, and the
// strict decoding the snapshot reader relies on to call a damaged value damaged.
#include <gtest/gtest.h>

#include <string>

#include "base/base64.h"
#include "base/sha256.h"

namespace vantorel {
namespace {

TEST(Base64, RoundTripAndRejects) {
  std::string every_byte;
  for (int c = 0; c < 256; ++c) every_byte += static_cast<char>(c);
  for (const std::string& s : {std::string(), std::string("f"), std::string("fo"), std::string("foo"),
                               std::string("foob"), std::string("\0\xff\x10", 3), every_byte}) {
    auto back = DecodeBase64(EncodeBase64(s));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, s);
  }
  EXPECT_EQ(EncodeBase64(""), "");
  EXPECT_EQ(EncodeBase64("foobar"), "Zm9vYmFy");
  EXPECT_EQ(EncodeBase64("fo"), "Zm8=");
  EXPECT_EQ(EncodeBase64("f"), "Zg==");
  EXPECT_EQ(EncodeBase64(std::string(100, 'x')).find_first_of("\r\n"), std::string::npos) << "one line, however long";
  EXPECT_EQ(DecodeBase64("Zg==").value_or("?"), "f");
  EXPECT_EQ(DecodeBase64("").value_or("?"), "");
  for (const char* bad : {"Zm8", "Zm=8", "Z===", "====", "Zm9v\n", "=m8A", "Zm8=Zm8=", "Zm9v\r\nYmFy", " Zm9vYmFy",
                          "Zm9v YmFy", "Zm9vYmFy ", "Zm9-", "Zm9_", "Zm\xc3\xa9"})
    EXPECT_FALSE(DecodeBase64(bad)) << bad;
}

TEST(Sha256, KnownDigests) {
  EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(Sha256Hex(std::string(1000, 'a')), "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3");
}

}  // namespace
}  // namespace vantorel
