#include "machine/pcsim/dos/alias_table.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>

#include "machine/pcsim/dos/directory_cache.h"
#include "machine/pcsim/dos/names.h"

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

// Host 8.3 names that look like aliases take their numbers; the search for
// a free number goes on past them and into the next width.
TEST(AliasTable, NumbersTakenByHostNamesAreSkippedAcrossWidths) {
  std::vector<std::string> names;
  for (int i = 1; i <= 9; ++i) names.push_back("LONGNA~" + std::to_string(i) + ".TXT");
  names.push_back("LONGN~10.TXT");
  names.push_back("Long name.txt");
  names.push_back("Long name 2.txt");
  names.push_back("Long name.htm");
  const std::vector<std::string> short_names = AssignShortNames(names);
  EXPECT_EQ(short_names[10], "LONGN~12.TXT");  // "Long name 2" sorts first and takes 11
  EXPECT_EQ(short_names[11], "LONGN~11.TXT");
  EXPECT_EQ(short_names[12], "LONGNA~1.HTM");  // another extension, its own numbers
}

// The rule itself, one try after another: each entry in host-name order
// takes the lowest N whose alias nobody holds.
std::vector<std::string> AliasesOneTryAtATime(const std::vector<std::string>& sorted_long_names) {
  std::set<std::string> taken;
  std::vector<std::string> out;
  for (const std::string& name : sorted_long_names) {
    const size_t dot = name.rfind('.');
    std::string basis;
    for (char c : name.substr(0, dot)) {
      if (std::isalnum(static_cast<unsigned char>(c))) basis += static_cast<char>(std::toupper(c));
    }
    std::string ext;
    for (char c : name.substr(dot + 1)) ext += static_cast<char>(std::toupper(c));
    for (int n = 1;; ++n) {
      const std::string tail = "~" + std::to_string(n);
      const std::string alias =
          basis.substr(0, std::min<size_t>(6, 8 - tail.size())) + tail + "." + ext;
      if (taken.insert(alias).second) {
        out.push_back(alias);
        break;
      }
    }
  }
  return out;
}

TEST(AliasTable, ManyNamesOnFewBasesGetTheNumbersOfTheOneByOneRule) {
  std::vector<std::string> names;
  for (int i = 0; i < 400; ++i) {
    names.push_back("Report " + std::to_string(i) + ".txt");     // REPORT, REPOR, REPO, ...
    names.push_back("Reportage " + std::to_string(i) + ".txt");  // the same cut bases
    names.push_back("Re " + std::to_string(i) + ".doc");         // basis shorter than the cut
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(AssignShortNames(names), AliasesOneTryAtATime(names));
}

TEST(AliasTable, LoadsAHostDirectoryAndLooksUpBothNames) {
  const test_support::TempDirectory temp("tw_alias_test_");
  const std::string& dir = temp.path();
  std::ofstream(dir + "/Read Me Now.txt") << "12345";
  std::filesystem::create_directory(dir + "/Long Directory");
  AliasTable table;
  ASSERT_TRUE(table.Load(dir));
  ASSERT_EQ(table.size(), 2u);
  const DirectoryEntry* file = table.FindByShortName("readme~1.txt");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->host_name, "Read Me Now.txt");
  EXPECT_FALSE(file->is_directory);
  // The table keeps names and kinds; the rest comes from the host when an
  // entry is handed out.
  const KeptChanges kept;
  DirectoryEntry fresh = *file;
  ASSERT_TRUE(DirectoryCache(kept).Refresh(dir, fresh));
  EXPECT_EQ(fresh.size, 5u);
  const DirectoryEntry* sub = table.FindByHostName("long directory");
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->short_name, "LONGDI~1");
  EXPECT_TRUE(sub->is_directory);
  std::filesystem::remove_all(dir);
  EXPECT_FALSE(table.Load(dir));
}

void SetTime(const std::string& path, const timespec& when) {
  const timespec times[2] = {when, when};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// A loaded table is in byte order, names that begin alike for more than
// eight bytes, end early or hold bytes above 7Fh included.
TEST(AliasTable, LoadedEntriesAreInByteOrder) {
  const test_support::TempDirectory temp("tw_alias_order_");
  std::vector<std::string> names = {"a.txt",
                                    "B",
                                    "Long file name",
                                    "Long file name 2.txt",
                                    "Long file name 10.txt",
                                    "Long file name\xC3\xA9.txt",
                                    "Long file nameZ",
                                    "Long file name 2.txtx",
                                    "~",
                                    "\xE2\x82\xAC"};
  for (int i = 0; i < 40; ++i)
    names.push_back("Same prefix, longer than sixteen " + std::to_string(i));
  for (const std::string& name : names) std::ofstream(temp.path() + "/" + name);
  AliasTable table;
  ASSERT_TRUE(table.Load(temp.path()));
  std::sort(names.begin(), names.end());
  ASSERT_EQ(table.size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(table.HostNameAt(i), names[i]) << i;
}

// The kind of an entry comes from the directory listing; a link is
// followed to what it names, and what is neither a file nor a directory
// (a FIFO, a link to nothing) is no entry.
TEST(AliasTable, EntriesAreFilesAndDirectoriesWithLinksFollowed) {
  const test_support::TempDirectory temp("tw_alias_kinds_");
  const std::string& dir = temp.path();
  std::ofstream(dir + "/file.txt") << "x";
  std::filesystem::create_directory(dir + "/sub");
  std::filesystem::create_symlink(dir + "/file.txt", dir + "/to_file");
  std::filesystem::create_symlink(dir + "/sub", dir + "/to_sub");
  std::filesystem::create_symlink(dir + "/nothing", dir + "/to_nothing");
  ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0600), 0);
  AliasTable table;
  ASSERT_TRUE(table.Load(dir));
  struct Kind {
    const char* host_name;
    bool listed;
    bool is_directory;
  };
  const Kind kinds[] = {{"file.txt", true, false},    {"sub", true, true},
                        {"to_file", true, false},     {"to_sub", true, true},
                        {"to_nothing", false, false}, {"pipe", false, false}};
  for (const Kind& kind : kinds) {
    const DirectoryEntry* entry = table.FindByHostName(kind.host_name);
    ASSERT_EQ(entry != nullptr, kind.listed) << kind.host_name;
    if (entry != nullptr) {
      EXPECT_EQ(entry->is_directory, kind.is_directory) << kind.host_name;
    }
  }
  EXPECT_EQ(table.size(), 4u);
}

// Case-insensitive lookups give the first of the names alike in byte
// order, before and after the index of folded names is made (a few
// lookups scan the names instead).
TEST(AliasTable, FoldedLookupsAgreeBeforeAndAfterTheirIndex) {
  const test_support::TempDirectory temp("tw_alias_folded_");
  const std::string& dir = temp.path();
  for (const char* name : {"Notes.TXT", "notes.txt", "Other file.txt"})
    std::ofstream(dir + "/" + name);
  AliasTable table;
  ASSERT_TRUE(table.Load(dir));
  for (int round = 0; round < 40; ++round) {
    const DirectoryEntry* entry = table.FindByHostName("NOTES.txt");
    ASSERT_NE(entry, nullptr) << round;
    EXPECT_EQ(entry->host_name, "Notes.TXT") << round;
    EXPECT_TRUE(table.HasCaseTwin("NOTES.TXT")) << round;
    EXPECT_FALSE(table.HasCaseTwin("other FILE.txt")) << round;
    EXPECT_EQ(table.FindByHostName("no such name"), nullptr) << round;
  }
}

std::string Described(const DirectoryEntry* entry) {
  if (entry == nullptr) return "none";
  return entry->host_name + " as " + entry->short_name + (entry->is_directory ? " (dir)" : "");
}

std::string LowerAscii(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A table made for one name's lookups answers them as the whole
// directory's table does: the entry found by host name and by short name,
// the aliases that depend on the other names, the case twins; among
// spellings of one 8.3 name, aliases that look like numbers of others, a
// FIFO under one spelling, a directory, bases that share the cut.
TEST(AliasTable, ATableForOneNameAnswersItsLookupsAsTheWholeTable) {
  const test_support::TempDirectory temp("tw_alias_part_");
  const std::string& dir = temp.path();
  std::vector<std::string> files = {"a.txt",
                                    "A.TXT",
                                    "a .txt",
                                    "b.txt",
                                    "Readme.txt",
                                    "readme.TXT",
                                    "Long name one.txt",
                                    "Long name two.txt",
                                    "LONGNA~1.TXT",
                                    "Longer name.txt",
                                    "Long name one.doc",
                                    "lo.txt",
                                    "Other long name.txt",
                                    "~tilde long.txt",
                                    "x.y.z long.txt",
                                    "fifo.txt",
                                    "NOEXT~1",
                                    "No extension here"};
  for (int i = 0; i < 12; ++i) {
    files.push_back("Document number " + std::to_string(i) + ".doc");
    files.push_back("Docum X " + std::to_string(i) + ".doc");  // shares DOCUM~NN
  }
  for (const std::string& name : files) std::ofstream(dir + "/" + name);
  std::filesystem::create_directory(dir + "/Sub Directory");
  std::filesystem::create_directory(dir + "/sub");
  ASSERT_EQ(mkfifo((dir + "/FIFO.TXT").c_str(), 0600), 0);
  AliasTable whole;
  ASSERT_TRUE(whole.Load(dir));
  std::vector<std::string> lookups = {"ABSENT~1.TXT", "nosuch.txt",   "LONGNA~3.TXT",
                                      "DOCUM~10.DOC", "FIFO.TXT",     "no such long name.txt",
                                      "SUB",          "sub directory"};
  for (size_t i = 0; i < whole.size(); ++i) {
    const std::string host(whole.HostNameAt(i));
    for (const std::string& name :
         {host, UpperAscii(host), LowerAscii(host), std::string(whole.ShortNameAt(i))}) {
      lookups.push_back(name);
    }
  }
  size_t partial = 0;
  for (const std::string& name : lookups) {
    AliasTable part;
    const AliasTable::PartLoad load = part.LoadFor(dir, name);
    ASSERT_NE(load, AliasTable::PartLoad::Unreadable) << name;
    if (load == AliasTable::PartLoad::NeedsWhole) continue;
    partial += part.size() < whole.size() ? 1 : 0;
    const DirectoryEntry* by_host = part.FindByHostName(name);
    EXPECT_EQ(Described(by_host), Described(whole.FindByHostName(name))) << name;
    EXPECT_EQ(Described(part.FindByShortName(name)), Described(whole.FindByShortName(name)))
        << name;
    EXPECT_EQ(part.HasCaseTwin(name), whole.HasCaseTwin(name)) << name;
    if (by_host != nullptr) {
      EXPECT_EQ(part.HasCaseTwin(by_host->host_name), whole.HasCaseTwin(by_host->host_name))
          << name;
    }
  }
  EXPECT_GT(partial, lookups.size() / 2) << "most lookups need only a part";
  // An 8.3 name found as typed is read without a listing: its spellings alone.
  AliasTable b_alone;
  ASSERT_EQ(b_alone.LoadFor(dir, "b.txt"), AliasTable::PartLoad::Loaded);
  EXPECT_EQ(b_alone.size(), 1u);
}

// The tables for names keep to their directory's changes as the whole
// table does, and a directory looked up by many names gets its whole table.
TEST(DirectoryCache, TablesForNamesFollowTheDirectory) {
  const test_support::TempDirectory temp("tw_part_cache_");
  const std::string dir = temp.Host("listed");
  std::filesystem::create_directory(dir);
  std::ofstream(dir + "/Long name one.txt") << "a";
  const timespec hour_ago{time(nullptr) - 3600, 0};
  SetTime(dir, hour_ago);
  DirectoryTables tables;
  ASSERT_NE(tables.TableFor(dir, "Long name two.txt"), nullptr);
  EXPECT_EQ(tables.TableFor(dir, "Long name two.txt")->FindByHostName("Long name two.txt"),
            nullptr);
  std::ofstream(dir + "/Long name two.txt") << "b";
  SetTime(dir, {time(nullptr) - 3500, 0});
  const DirectoryEntry* two =
      tables.TableFor(dir, "Long name two.txt")->FindByHostName("Long name two.txt");
  ASSERT_NE(two, nullptr) << "the time moved";
  EXPECT_EQ(two->short_name, "LONGNA~2.TXT");
  std::ofstream(dir + "/LONGNA~2.TXT") << "c";
  SetTime(dir, {time(nullptr) - 3500, 0});  // a change the directory's time does not show
  tables.Forget(dir);
  EXPECT_EQ(
      tables.TableFor(dir, "Long name two.txt")->FindByHostName("Long name two.txt")->short_name,
      "LONGNA~3.TXT")
      << "forgotten";
  for (int i = 0; i < 20; ++i) {
    const std::string name = "name " + std::to_string(i) + ".txt";
    ASSERT_NE(tables.TableFor(dir, name), nullptr) << name;
  }
  EXPECT_EQ(tables.TableFor(dir, "other.txt")->size(), 3u) << "the whole table";
}

// The launcher and the simulated DOS of one run share their tables: a
// directory listed by one is not listed again by the other.
TEST(DirectoryCache, CachesOnSharedTablesGiveTheOneTable) {
  const test_support::TempDirectory temp("tw_shared_tables_");
  std::ofstream(temp.path() + "/a.txt") << "a";
  const timespec hour_ago{time(nullptr) - 3600, 0};
  SetTime(temp.path(), hour_ago);
  auto tables = std::make_shared<DirectoryTables>();
  const AliasTable* launchers = tables->Table(temp.path());
  ASSERT_NE(launchers, nullptr);
  const KeptChanges kept;
  DirectoryCache kernels(kept, tables);
  EXPECT_EQ(kernels.Table(temp.path()), launchers);
  DirectoryCache own(kept);
  EXPECT_NE(own.Table(temp.path()), launchers);
}

// A table is made again only when its directory's time moved, or when the
// kernel says it changed it; a directory whose time is too young to tell
// a change made in the same instant is read again at every use.
TEST(DirectoryCache, KeepsATableUntilTheDirectoryChanges) {
  const test_support::TempDirectory scratch("tw_cache_test_");
  const std::string dir = scratch.Host("listed");
  std::filesystem::create_directory(dir);
  std::ofstream(dir + "/a.txt") << "a";
  const timespec hour_ago{time(nullptr) - 3600, 0};
  SetTime(dir, hour_ago);
  KeptChanges kept;
  DirectoryCache cache(kept);
  ASSERT_EQ(cache.Table(dir)->size(), 1u);

  std::ofstream(dir + "/b.txt") << "b";
  SetTime(dir, hour_ago);  // a change the directory's time does not show
  EXPECT_EQ(cache.Table(dir)->size(), 1u) << "kept";
  cache.Forget(dir);
  EXPECT_EQ(cache.Table(dir)->size(), 2u) << "forgotten";

  std::ofstream(dir + "/c.txt") << "c";
  SetTime(dir, {time(nullptr) - 3500, 0});
  EXPECT_EQ(cache.Table(dir)->size(), 3u) << "the time moved";

  const timespec now{time(nullptr), 0};
  SetTime(dir, now);
  ASSERT_EQ(cache.Table(dir)->size(), 3u);
  std::ofstream(dir + "/d.txt") << "d";
  SetTime(dir, now);
  EXPECT_EQ(cache.Table(dir)->size(), 4u) << "too young to be kept";

  std::filesystem::remove_all(dir);
  EXPECT_EQ(cache.Table(dir), nullptr);
}

}  // namespace
}  // namespace pcsim::dos
