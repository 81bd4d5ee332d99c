/*
 * Checks how the name of a launch record is put into the settings file as CompareWith under
 * [Report]. Each test writes a file in a fresh temporary folder, calls WriteCompareWith and
 * compares the bytes afterwards, so that any change outside that one key shows. Stored names are
 * also read back through ConfigFromText, which ties the writer to the parser the settings go
 * through. Refused names must leave the file exactly as it was.
 */
#include "config/baseline_store.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "config/config.h"
#include "platform/file_io.h"
#include "support/temp_folder.h"

namespace {

constexpr const char* kName = "20261215_061503_042_RUN.json";

std::string Read(const std::string& path) {
  std::string bytes;
  platform::ReadWholeFile(path, bytes);
  return bytes;
}

// Each case gives the file's whole text before and after. The key goes behind the section's last
// setting, ahead of the blank line that parts it from the next section; an existing key keeps its
// spelling and indent, and only what follows the equals sign changes.
TEST(BaselineStore, StoresOnlyItsKeyAndReadsBackAsTheRecord) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  };
  const Case cases[] = {
      {"a key of its own in a section that is there, comments and odd spacing kept",
       "; mine\r\n[Report]\r\nChanges = 1 ; on\r\n\r\n[WindowPos]\nLeft=3\n",
       std::string("; mine\r\n[Report]\r\nChanges = 1 ; on\r\nCompareWith=") + kName + "\r\n\r\n[WindowPos]\nLeft=3\n"},
      {"a value there already is replaced in its line",
       "[report]\r\n  compareWith = first\r\nChanges=1\r\n",
       std::string("[report]\r\n  compareWith =") + kName + "\r\nChanges=1\r\n"},
      {"no Report section: one at the end", "[SaveToFile]\r\nRecord=1",
       std::string("[SaveToFile]\r\nRecord=1\r\n[Report]\r\nCompareWith=") + kName + "\r\n"},
      // The lines added end as the file's lines do, with or without a UTF-8 mark ahead.
      {"LF lines", "[Report]\nChanges=1\n", std::string("[Report]\nChanges=1\nCompareWith=") + kName + "\n"},
      {"LF lines after a UTF-8 mark", "\xef\xbb\xbf[Report]\nChanges=1\n",
       std::string("\xef\xbb\xbf[Report]\nChanges=1\nCompareWith=") + kName + "\n"},
      {"LF lines after a UTF-8 mark, no Report section", "\xef\xbb\xbf[SaveToFile]\nRecord=1\n",
       std::string("\xef\xbb\xbf[SaveToFile]\nRecord=1\n[Report]\nCompareWith=") + kName + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempFolder folder;
    const std::string path = folder.dir + "Tarvel.ini";
    ASSERT_TRUE(platform::WriteWholeFile(path, c.before));
    ASSERT_TRUE(WriteCompareWith(path, kName));
    EXPECT_EQ(Read(path), c.after);
    // The right bytes alone don't show that the parser finds the key, so the name is read back
    // too.
    EXPECT_EQ(ConfigFromText(Read(path)).Insight.CompareWith, kName);
  }
}

TEST(BaselineStore, AUtf16FileStaysUtf16) {
  testing_support::TempFolder folder;
  const std::string path = folder.dir + "Tarvel.ini";
  // The length is given because the text holds zero bytes, at the first of which a plain literal
  // would end. It is 2 bytes of mark, 16 for the eight characters of [Report] and 4 for CR LF: 22.
  const std::string utf16("\xff\xfe[\0R\0e\0p\0o\0r\0t\0]\0\r\0\n\0", 22);
  ASSERT_TRUE(platform::WriteWholeFile(path, utf16));
  ASSERT_TRUE(WriteCompareWith(path, "first_RUN.json"));
  const std::string after = Read(path);
  EXPECT_EQ(after.substr(0, utf16.size()), utf16);
  // The added key must be in the file's encoding as well: three letters take six bytes, low byte
  // first.
  EXPECT_EQ(after.substr(utf16.size(), 6), std::string("C\0o\0m\0", 6));
  EXPECT_EQ(ConfigFromText(after).Insight.CompareWith, "first_RUN.json");
}

// A UTF-16 file reads bytes that are no UTF-8, and full-width letters, back as others: such a
// name would ask for another record, so it is not stored there; an 8-bit file holds it.
TEST(BaselineStore, ANameTheFileWouldReadAsAnotherIsNotStored) {
  struct Case {
    const char* name;
    std::string file;
    std::string record;
    bool stored;
  };
  const std::string utf16("\xff\xfe[\0R\0e\0p\0o\0r\0t\0]\0\r\0\n\0", 22);
  // The same 22 bytes with the high byte of each character first.
  const std::string utf16_big("\xfe\xff\0[\0R\0e\0p\0o\0r\0t\0]\0\r\0\n", 22);
  const Case cases[] = {
      {"no UTF-8, UTF-16 file", utf16, "f\xff\xff_RUN.json", false},
      {"no UTF-8, UTF-16 big-endian file", utf16_big, "f\xff_RUN.json", false},
      {"a full-width letter, UTF-16 file", utf16, "\xef\xbc\xa1_RUN.json", false},
      {"UTF-8, UTF-16 file", utf16, "\xc3\xa9t\xc3\xa9_RUN.json", true},
      {"no UTF-8, 8-bit file", "[Report]\r\n", "f\xff\xff_RUN.json", true},
      {"a full-width letter, 8-bit file", "[Report]\r\n", "\xef\xbc\xa1_RUN.json", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The check on the text alone and the write to disk must give the same answer for a name.
    EXPECT_EQ(CompareWithStored(c.file, c.record).has_value(), c.stored);
    testing_support::TempFolder folder;
    const std::string path = folder.dir + "Tarvel.ini";
    ASSERT_TRUE(platform::WriteWholeFile(path, c.file));
    EXPECT_EQ(WriteCompareWith(path, c.record), c.stored);
    if (c.stored) {
      EXPECT_EQ(ConfigFromText(Read(path)).Insight.CompareWith, c.record);
    } else {
      EXPECT_EQ(Read(path), c.file);
    }
  }
}

TEST(BaselineStore, WhatCanNotBeStoredLeavesTheFileAsItWas) {
  // Among these are names without the _RUN.json ending or with nothing ahead of it, names with
  // path separators or a drive colon, one whose line breaks would start a setting of its own, and
  // one with a zero byte, whose length is 1 + 1 + 10 = 12.
  const std::string names[] = {
      "",  "_RUN.json", "a.json", "../x_RUN.json", "a/b_RUN.json", "a\\b_RUN.json", "C:x_RUN.json",
      "a\r\nAutoExit=1\r\n_RUN.json", " a_RUN.json", "\"a_RUN.json\"", std::string("a\0b_RUN.json", 12),
  };
  testing_support::TempFolder folder;
  const std::string path = folder.dir + "Tarvel.ini";
  const std::string before = "[Report]\r\nChanges=1\r\n";
  ASSERT_TRUE(platform::WriteWholeFile(path, before));
  // One file serves all the names, since none of them may change it.
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(StorableBaseline(name));
    EXPECT_FALSE(WriteCompareWith(path, name));
    EXPECT_EQ(Read(path), before);
  }
  // A blank or a semicolon inside the name is accepted; in the list above it is a blank at the
  // start that is refused.
  EXPECT_TRUE(StorableBaseline("a b;c_RUN.json"));

  // A settings file that is a folder, or one the user may not write, is left alone.
  EXPECT_FALSE(WriteCompareWith(folder.dir, kName));
  // Root may write a file whatever its mode says, so this step would prove nothing there.
  if (geteuid() != 0) {
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    EXPECT_FALSE(WriteCompareWith(path, kName));
    EXPECT_EQ(Read(path), before);
  }
  EXPECT_FALSE(WriteCompareWith("", kName));
}

}  // namespace
