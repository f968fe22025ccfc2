/*
 * Checks the pure name rules, with no machine or host directory: cutting a component to 8.3,
 * recognising a name that is already short, and matching patterns. Matching goes through the FCB
 * form, into which both pattern and name are converted first, so wildcards are compared position
 * by position in fixed, blank-padded fields.
 */
#include "machine/pcsim/dos/names.h"

#include <gtest/gtest.h>

namespace pcsim::dos {
namespace {

struct CutCase {
  const char* component;
  bool wildcards;
  ComponentCut result;
  const char* short_name;
};

TEST(DosNames, ComponentsAreCutToEightAndThreeAndRaised) {
  const CutCase cases[] = {
      {"readme.txt", false, ComponentCut::Ok, "README.TXT"},
      {"LongFileName.html", false, ComponentCut::Ok, "LONGFILE.HTM"},
      {"a.b.c", false, ComponentCut::SecondDot, ""},
      {"name.", false, ComponentCut::Ok, "NAME"},
      {"Read Me.txt", false, ComponentCut::Invalid, ""},  // the path parser drops spaces first
      {".profile", false, ComponentCut::Invalid, ""},
      {"a+b", false, ComponentCut::Invalid, ""},
      {"*.txt", false, ComponentCut::Wildcard, ""},
      {"*.txt", true, ComponentCut::Ok, "*.TXT"},
      {"longdi~?", true, ComponentCut::Ok, "LONGDI~?"},
  };
  for (const CutCase& c : cases) {
    std::string out;
    EXPECT_EQ(CutComponent(c.component, c.wildcards, out), c.result) << c.component;
    // The output is specified only for a successful cut; the empty names in the other rows are not
    // compared.
    if (c.result == ComponentCut::Ok) {
      EXPECT_EQ(out, c.short_name) << c.component;
    }
  }
}

TEST(DosNames, ValidShortNamesAreRecognisedCaseInsensitively) {
  for (const char* name : {"readme.txt", "A", "12345678.123", "SHORT~1.TXT", "a_b$c"}) {
    EXPECT_TRUE(IsValidShortName(name)) << name;
  }
  // Stricter than the cut: a.html and a trailing dot are refused here, though CutComponent would
  // shorten the one and drop the other.
  for (const char* name : {"123456789", "a.html", "two.dots.x", "sp ace", ".x", "x.", "a+b"}) {
    EXPECT_FALSE(IsValidShortName(name)) << name;
  }
}

struct MatchCase {
  const char* pattern;
  const char* name;
  bool matches;
};

TEST(DosNames, PatternsMatchInFcbForm) {
  const MatchCase cases[] = {
      {"*.*", "README.TXT", true},
      {"*.*", "README", true},
      {"*", "README", true},
      {"*", "README.TXT", false},  // "*" alone leaves the extension blank
      {"*.TXT", "A.TXT", true},
      {"*.TXT", "A.TX", false},
      {"R?ADME.*", "README.TXT", true},
      {"READ*.T*", "READMENOW.TXT", true},
      {"LONGDI~?", "LONGDI~1", true},
      {"LONGDI~?", "LONGDIR", false},
      {"????????.???", "X", true},
      {"*.*", "..", true},
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(MatchesPattern(ToFcbName(c.pattern), ToFcbName(c.name)), c.matches)
        << c.pattern << " vs " << c.name;
  }
}

TEST(DosNames, FcbFormRoundTrips) {
  EXPECT_EQ(FromFcbName(ToFcbName("README.TXT")), "README.TXT");
  EXPECT_EQ(FromFcbName(ToFcbName("NOEXT")), "NOEXT");
  const FcbName fcb = ToFcbName("AB.C");
  // Eight name and three extension characters, padded with blanks and without the dot.
  EXPECT_EQ(std::string(fcb.data(), fcb.size()), "AB      C  ");
}

}  // namespace
}  // namespace pcsim::dos
