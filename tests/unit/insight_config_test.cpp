#include "config/insight_config.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ConfigCase {
  const char* name;
  std::string ini;
  InsightConfig expected;
};

TEST(InsightConfig, ReadsItsFourKeysEachOffByDefault) {
  const ConfigCase cases[] = {
      {"no settings", "", {}},
      {"the usual keys only", "[LogTo]\r\nScreen=1\r\n[SaveToFile]\r\nParams=1\r\n", {}},
      {"report keys", "[Report]\r\nContext=1\r\nChanges=1\r\n", {.ReportContext = true, .ReportChanges = true}},
      {"file keys beside the usual ones", "[SaveToFile]\r\nParams=1\r\nContext=1\r\nRecord=1\r\n",
       {.SaveToFileContext = true, .SaveToFileRecord = true}},
      {"any non-zero number is on, names without case", "[report]\r\ncontext=$10\r\nCHANGES=-1\r\n",
       {.ReportContext = true, .ReportChanges = true}},
      {"zero and words are off", "[Report]\r\nContext=0\r\nChanges=yes\r\n", {}},
  };
  for (const ConfigCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LoadInsightConfigFromText(c.ini), c.expected);
    EXPECT_EQ(LoadInsightConfigFromText(c.ini).Any(), c.expected != InsightConfig{});
  }
}

}  // namespace
