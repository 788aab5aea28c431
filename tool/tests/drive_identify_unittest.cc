#include <gtest/gtest.h>

#include <string>

#include "drive/drive_serial_reader.h"
#include "drive_replies.h"

namespace {

using drive_replies::IdentifyWords;

TEST(ParseIdentifyDataTest, AcceptsWhenTheFirstOrLastSerialCharacterCounts) {
  struct Case {
    std::string serialField;
    bool accepted;
    std::string rawSerial;
  };
  const Case cases[] = {
      {std::string(20, ' '), false, ""},
      {"ABC", true, "ABC"},  // padded with 17 blanks, cut at the end
      {std::string(12, ' ') + "WD123456", true, "            WD123456"},
      {" ABC", false, ""},  // a leading blank, and the blank tail is cut
      {"-ABC-", false, ""},
      {"ABC\t\r\n", true, "ABC"},
      {"9" + std::string(19, '-'), true, "9" + std::string(19, '-')},
  };
  for (const Case& c : cases) {
    DriveSerialReader reader;
    EXPECT_EQ(reader.ParseIdentifyData(IdentifyWords(c.serialField, "MODEL")),
              c.accepted)
        << '"' << c.serialField << '"';
    EXPECT_EQ(reader.m_rawSerial, c.rawSerial);
    EXPECT_EQ(reader.m_serial,
              std::wstring(c.rawSerial.begin(), c.rawSerial.end()));
  }
}

TEST(ParseIdentifyDataTest, StoresTheModelWithoutItsTrailingWhitespace) {
  DriveSerialReader reader;
  ASSERT_TRUE(
      reader.ParseIdentifyData(IdentifyWords("S1", "  WDC WD5000AAKS\t")));
  EXPECT_EQ(reader.m_model, L"  WDC WD5000AAKS");
}

TEST(ParseIdentifyDataTest, KeepsTheFirstCharacterEvenWhenItIsWhitespace) {
  // A whitespace-only model keeps its first character.
  DriveSerialReader reader;
  ASSERT_TRUE(reader.ParseIdentifyData(IdentifyWords("S1", "")));
  EXPECT_EQ(reader.m_model, L" ");
}

TEST(ParseIdentifyDataTest, RefusesWhileASerialIsStored) {
  DriveSerialReader reader;
  reader.m_rawSerial = "OLD";
  reader.m_serial = L"OLD";
  EXPECT_FALSE(reader.ParseIdentifyData(IdentifyWords("NEW", "NEW MODEL")));
  EXPECT_EQ(reader.m_rawSerial, "OLD");
  EXPECT_EQ(reader.m_serial, L"OLD");
  EXPECT_EQ(reader.m_model, L"");
}

TEST(ParseIdentifyDataTest, WidensBytesAboveAsciiWithTheirSign) {
  DriveSerialReader reader;
  ASSERT_TRUE(reader.ParseIdentifyData(IdentifyWords("A\xE9", "M")));
  EXPECT_EQ(reader.m_rawSerial, "A\xE9");
  EXPECT_EQ(reader.m_serial, (std::wstring{L'A', wchar_t(0xFFE9)}));
}

}  // namespace
