/*
 * Feeds settings text to ConfigFromText and compares the Insight part of the result with what the
 * text should give. One test covers the on/off keys and how Any() sums them up; the other covers
 * the CompareWith name, which Any() does not count. Both walk a table and trace the case name, so
 * a failure says which text caused it.
 */
#include "config/insight_config.h"

#include "config/config.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ConfigCase {
  const char* name;
  std::string ini;
  InsightConfig expected;
};

TEST(InsightConfig, ReadsItsFourKeysEachOffByDefault) {
  // The UTF-16 text needs its explicit length of 40, a 2-byte mark and 19 characters of 2 bytes
  // each, or it would end at its first NUL.
  const ConfigCase cases[] = {
      {"no settings", "", {}},
      {"the usual keys only", "[LogTo]\r\nScreen=1\r\n[SaveToFile]\r\nParams=1\r\n", {}},
      {"report keys", "[Report]\r\nContext=1\r\nChanges=1\r\n", {.ReportContext = true, .ReportChanges = true}},
      {"file keys beside the usual ones", "[SaveToFile]\r\nParams=1\r\nContext=1\r\nRecord=1\r\n",
       {.SaveToFileContext = true, .SaveToFileRecord = true}},
      {"any non-zero number is on, names without case", "[report]\r\ncontext=$10\r\nCHANGES=-1\r\n",
       {.ReportContext = true, .ReportChanges = true}},
      {"zero and words are off", "[Report]\r\nContext=0\r\nChanges=yes\r\n", {}},
      {"UTF-16 settings file", std::string("\xff\xfe[\0R\0e\0p\0o\0r\0t\0]\0\r\0\n\0C\0o\0n\0t\0e\0x\0t\0=\0" "1\0", 40),
       {.ReportContext = true}},
  };
  for (const ConfigCase& c : cases) {
    SCOPED_TRACE(c.name);
    // From the settings file's one read, with the other switches, whatever its encoding.
    EXPECT_EQ(ConfigFromText(c.ini).Insight, c.expected);
    // No case in this table sets CompareWith, so differing from the defaults means here that a
    // switch is on.
    EXPECT_EQ(ConfigFromText(c.ini).Insight.Any(), c.expected != InsightConfig{});
  }
}

// CompareWith is a name, kept as written; alone it switches nothing on.
TEST(InsightConfig, ReadsCompareWithAsWritten) {
  const struct {
    const char* name;
    std::string ini;
    std::string expected;
  } cases[] = {
      {"absent", "[Report]\r\nChanges=1\r\n", ""},
      {"empty", "[Report]\r\nCompareWith=\r\n", ""},
      {"first", "[report]\r\ncomparewith=first\r\n", "first"},
      {"a stamp, quoted, with blanks around", "[Report]\r\nCompareWith = \"20261215_184641_679\" \r\n",
       "20261215_184641_679"},
      {"a path is kept for the insight to refuse", "[Report]\r\nCompareWith=../x_RUN.json\r\n", "../x_RUN.json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const InsightConfig config = ConfigFromText(c.ini).Insight;
    EXPECT_EQ(config.CompareWith, c.expected);
    // The first case has Changes on and no name, so Any() must be true there and false in the
    // cases that give just CompareWith.
    EXPECT_EQ(config.Any(), c.ini.find("Changes=1") != std::string::npos);
  }
}

}  // namespace
