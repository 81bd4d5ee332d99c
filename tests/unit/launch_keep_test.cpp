/*
 * Checks which names in a launch folder count as side files of a launch, and which of them go when
 * only so many launches are kept. The folder is a plain list of names, so nothing on disk is read
 * or removed. IsStampFileName is tested alone; FilesBeyondKeep gets a folder built with
 * LaunchFiles, a number of launches and the stamp of the running launch, and in the second group
 * also the stamp SparedStamp takes from the baseline setting. Results are sorted before they are
 * compared, so the order in which names come back is free.
 */
#include "report/launch_keep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// A stamp is eight, six and three digits joined by underscores, followed by exactly one known
// suffix in its exact case. The name 2026121_0615030_042_PAR.txt is as long as a true one, so a
// check of the length alone would accept it; the place of the first underscore gives it away.
TEST(LaunchKeep, OnlyAStampAndOneSideFileSuffixIsOurs) {
  const struct {
    const char* name;
    bool ours;
  } cases[] = {
      {"20261215_061503_042_PAR.txt", true},   {"20261215_061503_042_ENV.txt", true},
      {"20261215_061503_042_SIN.txt", true},   {"20261215_061503_042_LOG.txt", true},
      {"20261215_061503_042_CTX.txt", true},   {"20261215_061503_042_RUN.json", true},
      {"20261215_061503_042_PAR.txt.bak", false}, {"20261215_061503_042_par.txt", false},
      {"20261215_061503_042.txt", false},      {"20261215_061503_042", false},
      {"x20261215_061503_042_PAR.txt", false}, {"2026121_0615030_042_PAR.txt", false},
      {"20261215-061503-042_PAR.txt", false},  {"2026121a_061503_042_PAR.txt", false},
      {"20261215_061503_042_PAR.txt_PAR.txt", false}, {"Tarvel_RUN.index", false},
      {"Tarvel.ini", false},                   {".tarvel-AbC123", false},
      {"20261215_061503_04_RUN.json", false},  {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsStampFileName(c.name), c.ours) << c.name;
}

Names LaunchFiles(const std::string& stamp, std::initializer_list<const char*> suffixes) {
  Names names;
  for (const char* suffix : suffixes) names.push_back(stamp + suffix);
  return names;
}

TEST(LaunchKeep, TheOldestLaunchesGoWithEveryKindOfTheirFiles) {
  const std::string a = "20261201_000000_000", b = "20261202_000000_000", c = "20261203_000000_000",
                    own = "20261204_000000_000";
  // None of these may be counted as a launch or removed. The last two contain the oldest stamp, so
  // a match on part of a name would show up here.
  Names folder = {"mine.txt", "Tarvel.ini", "Tarvel_RUN.index", a + "_PAR.txt.bak", "notes_" + a + "_LOG.txt"};
  // The launches have 6, 2, 1 and 2 files, so counting files instead of launches would give other
  // results.
  for (const Names& files : {LaunchFiles(a, {"_PAR.txt", "_ENV.txt", "_SIN.txt", "_LOG.txt", "_CTX.txt", "_RUN.json"}),
                             LaunchFiles(b, {"_RUN.json", "_LOG.txt"}), LaunchFiles(c, {"_PAR.txt"}),
                             LaunchFiles(own, {"_PAR.txt", "_RUN.json"})}) {
    folder.insert(folder.end(), files.begin(), files.end());
  }
  const struct {
    const char* what;
    // Counts launches, not files; 0 means no limit.
    size_t keep;
    std::string own;
    Names removed;
  } cases[] = {
      {"keep all", 0, own, {}},
      {"as many as there are", 4, own, {}},
      {"more than there are", 100, own, {}},
      {"the oldest goes whole", 3, own, LaunchFiles(a, {"_PAR.txt", "_ENV.txt", "_SIN.txt", "_LOG.txt", "_CTX.txt", "_RUN.json"})},
      {"all but this one", 1, own,
       [&] {
         // One place, taken by this launch: the 6, 2 and 1 files of the three others go, nine
         // names in all.
         Names n = LaunchFiles(a, {"_PAR.txt", "_ENV.txt", "_SIN.txt", "_LOG.txt", "_CTX.txt", "_RUN.json"});
         for (const Names& more : {LaunchFiles(b, {"_RUN.json", "_LOG.txt"}), LaunchFiles(c, {"_PAR.txt"})}) {
           n.insert(n.end(), more.begin(), more.end());
         }
         return n;
       }()},
      // The clock went back: this launch's stamp is the oldest, yet it stays, and counts.
      {"this launch named oldest", 2, a,
       [&] {
         // Stamp a takes one of the two places although it sorts first, and the newest other
         // launch, 20261204_000000_000, takes the second, so b and c go.
         Names n = LaunchFiles(b, {"_RUN.json", "_LOG.txt"});
         n.push_back(c + "_PAR.txt");
         return n;
       }()},
      // Its files not yet listed: it counts all the same.
      {"this launch not listed yet", 2, "20261205_000000_000",
       [&] {
         // The unlisted stamp uses up one place, which leaves one for 20261204_000000_000, the
         // newest in the folder; a, b and c go.
         Names n = LaunchFiles(a, {"_PAR.txt", "_ENV.txt", "_SIN.txt", "_LOG.txt", "_CTX.txt", "_RUN.json"});
         for (const Names& more : {LaunchFiles(b, {"_RUN.json", "_LOG.txt"}), LaunchFiles(c, {"_PAR.txt"})}) {
           n.insert(n.end(), more.begin(), more.end());
         }
         return n;
       }()},
  };
  for (const auto& k : cases) {
    Names removed = FilesBeyondKeep(folder, k.keep, k.own);
    Names expected = k.removed;
    std::sort(removed.begin(), removed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(removed, expected) << k.what;
  }
}

}  // namespace

namespace {

// The record [Report] CompareWith names is a baseline the user chose: Keep must not take it.
TEST(LaunchKeep, TheChosenBaselineStaysBesideTheNewest) {
  const std::string a = "20261201_000000_000", b = "20261202_000000_000", c = "20261203_000000_000",
                    own = "20261204_000000_000";
  Names folder;
  for (const std::string& stamp : {a, b, c, own}) {
    const Names files = LaunchFiles(stamp, {"_PAR.txt", "_RUN.json"});
    folder.insert(folder.end(), files.begin(), files.end());
  }
  const struct {
    // Goes through SparedStamp, which accepts a bare stamp or the name of its _RUN.json.
    const char* compare_with;
    size_t keep;
    Names removed;
  } cases[] = {
      {"", 2, [&] { Names n = LaunchFiles(a, {"_PAR.txt", "_RUN.json"}), m = LaunchFiles(b, {"_PAR.txt", "_RUN.json"});
                    n.insert(n.end(), m.begin(), m.end()); return n; }()},
      {"first", 2, [&] { Names n = LaunchFiles(a, {"_PAR.txt", "_RUN.json"}), m = LaunchFiles(b, {"_PAR.txt", "_RUN.json"});
                         n.insert(n.end(), m.begin(), m.end()); return n; }()},
      // By record name or by stamp: the oldest stays, and the two newest are still kept.
      {"20261201_000000_000_RUN.json", 2, LaunchFiles(b, {"_PAR.txt", "_RUN.json"})},
      {"20261201_000000_000", 2, LaunchFiles(b, {"_PAR.txt", "_RUN.json"})},
      {"20261201_000000_000", 1, [&] { Names n = LaunchFiles(b, {"_PAR.txt", "_RUN.json"}), m = LaunchFiles(c, {"_PAR.txt", "_RUN.json"});
                                       // The one place goes to this launch and the baseline a is
                                       // kept beside it, so two launches stay with a keep of 1.
                                       n.insert(n.end(), m.begin(), m.end()); return n; }()},
      // Already among the newest: nothing more is kept.
      {"20261203_000000_000_RUN.json", 2, [&] { Names n = LaunchFiles(a, {"_PAR.txt", "_RUN.json"}), m = LaunchFiles(b, {"_PAR.txt", "_RUN.json"});
                                                n.insert(n.end(), m.begin(), m.end()); return n; }()},
      // A name that is no record of a stamp spares nothing.
      {"../20261201_000000_000_RUN.json", 2, [&] { Names n = LaunchFiles(a, {"_PAR.txt", "_RUN.json"}), m = LaunchFiles(b, {"_PAR.txt", "_RUN.json"});
                                                   n.insert(n.end(), m.begin(), m.end()); return n; }()},
      {"20261201_000000_000_PAR.txt", 2, [&] { Names n = LaunchFiles(a, {"_PAR.txt", "_RUN.json"}), m = LaunchFiles(b, {"_PAR.txt", "_RUN.json"});
                                               n.insert(n.end(), m.begin(), m.end()); return n; }()},
  };
  for (const auto& k : cases) {
    Names removed = FilesBeyondKeep(folder, k.keep, own, SparedStamp(k.compare_with));
    Names expected = k.removed;
    std::sort(removed.begin(), removed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(removed, expected) << k.compare_with << " keep " << k.keep;
  }
}

}  // namespace
