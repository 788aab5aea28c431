#include <gtest/gtest.h>

#include <string>

#include "drive/descriptor_string.h"

namespace {

// A descriptor whose text starts at byte 8, as a driver would hand it out.
std::string Decode(const std::string& text) {
  const std::string descriptor = std::string(8, '\xEE') + text;
  char decoded[kDescriptorTextSize];
  return DecodeDescriptorString(
      reinterpret_cast<const unsigned char*>(descriptor.c_str()), 8, decoded);
}

TEST(DecodeDescriptorStringTest, DecodesHexAndKeepsPlainText) {
  struct Case {
    std::string text;
    std::string decoded;
  };
  const Case cases[] = {
      {"4A4B4C", "JKL"},
      {"4a4b4c", "JKL"},
      {"4A4B4", "JK"},   // the lone last digit is dropped
      {"2020", "  "},    // whitespace only: not trimmed
      {"0A1B", "0A1B"},  // 0x0A is not printable: copied as it is
      {"    ", ""},      // blank pairs decode to zero bytes
      {"4A004B", "J"},   // a decoded zero byte ends the text
      {"WD-WCAV123", "WD-WCAV123"},
      {"  WD-WCAV123  ", "WD-WCAV123"},
      {"4A4BZ", "4A4BZ"},  // a lone last character must still be a digit
      {"AB\tCD", ""},      // 0xAB is not printable, nor is the tab
      {"WD-W\tCAV", ""},   // plain text with a tab
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(c.text), c.decoded) << '"' << c.text << '"';
  }
}

TEST(DecodeDescriptorStringTest, OffsetOutsideTheTextGivesEmptyText) {
  const unsigned char descriptor[] = "4A4B4C";
  char decoded[kDescriptorTextSize] = "stale";
  EXPECT_STREQ(DecodeDescriptorString(descriptor, 0, decoded), "");
  EXPECT_STREQ(DecodeDescriptorString(descriptor, -4, decoded), "");
}

TEST(DecodeDescriptorStringTest, CutsTextsThatWouldNotFit) {
  EXPECT_EQ(Decode(std::string(1500, 'x')), std::string(999, 'x'));
  EXPECT_EQ(Decode(std::string(2400, '5')), std::string(999, 'U'));
}

}  // namespace
