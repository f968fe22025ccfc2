#include "platform/pcsim/dos/alias_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <filesystem>

#include "support/temp_directory.h"

namespace pcsim::dos {
namespace {

struct AliasCase {
  const char* what;
  std::vector<std::string> host_names;
  std::vector<std::string> short_names;
};

TEST(AliasTable, ShortNamesFollowTheHostNamesInByteOrder) {
  const AliasCase cases[] = {
      {"an 8.3 name is its own, raised", {"readme.txt"}, {"README.TXT"}},
      {"a long name gets basis~1", {"Read Me Now.txt"}, {"README~1.TXT"}},
      {"the last extension, cut to 3", {"page.index.html"}, {"PAGEIN~1.HTM"}},
      {"collisions count up in host-name order",
       {"Long name B.txt", "Long name A.txt"},
       {"LONGNA~2.TXT", "LONGNA~1.TXT"}},
      {"a second spelling of an 8.3 name gets an alias",
       {"readme.txt", "README.TXT"},
       {"README~1.TXT", "README.TXT"}},
      {"an alias never takes a host's own 8.3 name",
       {"Long name.txt", "LONGNA~1.TXT"},
       {"LONGNA~2.TXT", "LONGNA~1.TXT"}},
      {"leading dots go, no extension", {".profile"}, {"PROFIL~1"}},
      {"a trailing dot is no extension", {"name."}, {"NAME~1"}},
      {"invalid characters are dropped", {"a+b=c[d].txt"}, {"ABCD~1.TXT"}},
  };
  for (const AliasCase& c : cases) {
    EXPECT_EQ(AssignShortNames(c.host_names), c.short_names) << c.what;
  }
}

TEST(AliasTable, TheTenthAliasShortensTheBasis) {
  std::vector<std::string> names;
  for (int i = 0; i < 10; ++i) names.push_back("Document number " + std::to_string(i) + ".doc");
  const std::vector<std::string> short_names = AssignShortNames(names);
  EXPECT_EQ(short_names[0], "DOCUME~1.DOC");
  EXPECT_EQ(short_names[8], "DOCUME~9.DOC");
  EXPECT_EQ(short_names[9], "DOCUM~10.DOC");
}

TEST(AliasTable, LoadsAHostDirectoryAndLooksUpBothNames) {
  const test_support::TempDirectory temp("tw_alias_test_");
  const std::string& dir = temp.path();
  std::ofstream(dir + "/Read Me Now.txt") << "12345";
  std::filesystem::create_directory(dir + "/Long Directory");
  AliasTable table;
  ASSERT_TRUE(table.Load(dir));
  ASSERT_EQ(table.entries().size(), 2u);
  const DirectoryEntry* file = table.FindByShortName("readme~1.txt");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->host_name, "Read Me Now.txt");
  EXPECT_EQ(file->size, 5u);
  EXPECT_FALSE(file->is_directory);
  const DirectoryEntry* sub = table.FindByHostName("long directory");
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->short_name, "LONGDI~1");
  EXPECT_TRUE(sub->is_directory);
  std::filesystem::remove_all(dir);
  EXPECT_FALSE(table.Load(dir));
}

}  // namespace
}  // namespace pcsim::dos
