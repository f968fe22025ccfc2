// The output guard on its own: outputs checked together and opened all or
// none, and a recording that a swap of names cannot redirect.
#include "frontend/linux/recordings/output_guard.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "frontend/linux/film/film_writer.h"
#include "frontend/linux/recordings/cast_writer.h"
#include "frontend/linux/recordings/picture_writer.h"
#include "frontend/linux/recordings/png_file.h"
#include "frontend/linux/recordings/screens_marker.h"
#include "frontend/linux/recordings/trace_writer.h"
#include "frontend/linux/recordings/wav_writer.h"
#include "support/host_tree.h"
#include "support/temp_directory.h"

namespace host {
namespace {

namespace fs = std::filesystem;

// A failure in Open() (a name made since the check) removes what Open()
// had made before it, and empties nothing.
TEST(OutputGuard, AFailedOpenLeavesNothingBehind) {
  test_support::TempDirectory dir("tw");
  dir.WriteFile("old.trace", std::string(kTraceFirstLine) + "{\"t_us\":1}\n");
  OutputGuard guard;
  guard.AddFile("--trace", dir.Host("old.trace"), kTraceRecording);
  guard.AddFile("--wav", dir.Host("new.wav"), kWavRecording);
  guard.AddFile("--cast", dir.Host("late.cast"), kCastRecording);
  guard.AddScreensDirectory(dir.Host("shots"));
  ASSERT_TRUE(guard.Check(""));
  const test_support::HostTree before = test_support::SnapshotHostTree(dir.path());
  dir.WriteFile("late.cast", "made after the check");
  const test_support::HostTree with_late = test_support::SnapshotHostTree(dir.path());
  const Status opened = guard.Open();
  ASSERT_FALSE(opened);
  EXPECT_NE(opened.error().message.find("--cast="), std::string::npos);
  EXPECT_EQ(test_support::SnapshotHostTree(dir.path()), with_late);
  EXPECT_FALSE(dir.Exists("new.wav"));
  EXPECT_FALSE(dir.Exists("shots"));
  EXPECT_EQ(before.size() + 1, with_late.size());
}

// A run given up after Open(): what it created goes (the screens'
// directory with what its marker lists), and nothing else.
TEST(OutputGuard, RemoveCreatedTakesBackOnlyWhatThisRunMade) {
  test_support::TempDirectory dir("tw");
  dir.WriteFile("old.trace", std::string(kTraceFirstLine) + "{\"t_us\":1}\n");
  OutputGuard guard;
  guard.AddFile("--trace", dir.Host("old.trace"), kTraceRecording);
  const OutputGuard::Id wav = guard.AddFile("--wav", dir.Host("new.wav"), kWavRecording);
  const OutputGuard::Id screens = guard.AddScreensDirectory(dir.Host("shots"));
  ASSERT_TRUE(guard.Check(""));
  ASSERT_TRUE(guard.Open());
  std::FILE* file = guard.TakeFile(wav);
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  const int shots = guard.TakeDirectory(screens);
  ASSERT_GE(shots, 0);
  close(shots);
  dir.WriteFile("shots/001.json", "{}");
  struct stat screen {};
  ASSERT_EQ(stat(dir.Host("shots/001.json").c_str(), &screen), 0);
  dir.WriteFile(std::string("shots/") + kScreensMarkerName,
                std::string(kScreensMarkerFirstLine) + ScreensMarkerLine("001.json", screen));
  dir.WriteFile("kept.trace", std::string(kTraceFirstLine));
  guard.RemoveCreated();
  EXPECT_FALSE(dir.Exists("new.wav"));
  EXPECT_FALSE(dir.Exists("shots"));
  // The earlier trace was emptied and nothing written: no empty file is left.
  EXPECT_FALSE(dir.Exists("old.trace"));
  EXPECT_EQ(dir.ReadFile("kept.trace"), kTraceFirstLine);
}

// A directory that cannot be written in is refused by Check(), before
// anything is made: not found out by the first screen.
TEST(OutputGuard, AnOutputThatCannotBeMadeIsRefusedByTheCheck) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes in any directory";
  test_support::TempDirectory dir("tw");
  dir.MakeDir("locked");
  chmod(dir.Host("locked").c_str(), 0555);
  for (const bool screens : {false, true}) {
    OutputGuard guard;
    if (screens) {
      guard.AddScreensDirectory(dir.Host("locked"));
    } else {
      guard.AddFile("--trace", dir.Host("locked/t.trace"), kTraceRecording);
    }
    EXPECT_FALSE(guard.Check("")) << screens;
  }
  chmod(dir.Host("locked").c_str(), 0755);
}

// The start of a WAV file of another program, up to its data chunk's
// header, with no mark.
std::string SongWavHeader() {
  return std::string(
      "RIFF\x28\0\0\0WAVEfmt \x10\0\0\0\x01\0\x02\0\x80\xbb\0\0\0\xee\x02\0\x04\0\x10\0"
      "data\x20\0\0\0",
      44);
}

// Each kind knows its own earlier recordings, and nothing else: a file of
// another kind, or one whose mark is cut off, is refused.
TEST(OutputGuard, EachKindReplacesOnlyItsOwnMarkedFiles) {
  const auto wav_header = WavHeader(44100, 0);
  const std::string wav(wav_header.begin(), wav_header.end());
  const std::string trace = kTraceFirstLine;
  const std::string cast = std::string("{\"version\": 2, \"width\": 80, \"height\": 25") +
                           kCastHeaderEnd + "[0.0, \"o\", \"\"]\n";
  render::Frame frame;
  frame.width_px = 2;
  frame.height_px = 1;
  frame.pixels.assign(6, 0);
  const std::vector<uint8_t> png_bytes = EncodePng(frame);
  const std::string png(png_bytes.begin(), png_bytes.end());
  const std::string mark(kPictureMark, sizeof kPictureMark - 1);
  // Files that hold a mark's text, but not where this program puts it.
  const std::string png_mark_later = png.substr(0, 33) + png.substr(33 + 12 + mark.size()) + mark;
  std::string png_bad_crc = png;
  png_bad_crc[33 + 8 + mark.size() + 2] ^= 1;
  std::string wav_mark_in_data = SongWavHeader() + "LIST\x16\0\0\0INFOISFT\x0a\0\0\0tickwave\0\0";
  const std::string mp4_text = "my notes about a tickwave film\n";
  const std::string webm_title =
      std::string("\x1a\x45\xdf\xa3\x84\x42\x82\x81w", 9) + "cut from a tickwave film";
  const struct {
    const OutputKind& kind;
    std::string own;
    std::vector<std::string> others;
  } kinds[] = {
      {kWavRecording, wav, {trace, cast, wav.substr(0, 60), wav_mark_in_data}},
      {kTraceRecording, trace, {wav, cast, "{\"trace\":\"tickwave\"}\n", " " + trace}},
      {kCastRecording,
       cast,
       {wav, trace, "{\"version\": 2, \"width\": 80, \"height\": 25}\n",
        // the mark's text inside another member's string
        "{\"version\": 2, \"title\": \"x\\\", \\\"recorder\\\": \\\"tickwave\"}\n",
        "{\"version\": \"2\", \"recorder\": \"tickwave\"}\n",
        "{\"version\": 2, \"env\": {\"recorder\": \"tickwave\"}}\n"}},
      {kPictureRecording, png, {png_mark_later, png_bad_crc, "\x89PNG\r\n\x1a\n" + mark}},
      {kFilmRecording, "", {mp4_text, webm_title, png, wav}},
  };
  test_support::TempDirectory dir("tw");
  for (const auto& row : kinds) {
    SCOPED_TRACE(row.kind.what);
    if (!row.own.empty()) {  // (a film of ours: film_test.cpp)
      dir.WriteFile("out", row.own);
      const Result<std::FILE*> file = OpenOneOutput("--out", dir.Host("out"), row.kind);
      ASSERT_TRUE(file) << file.error().message;
      std::fclose(*file);
      EXPECT_EQ(dir.ReadFile("out"), "");  // replaced: emptied for the new recording
    }
    for (const std::string& other : row.others) {
      dir.WriteFile("out", other);
      const Result<std::FILE*> refused = OpenOneOutput("--out", dir.Host("out"), row.kind);
      ASSERT_FALSE(refused);
      EXPECT_NE(refused.error().message.find("that file exists and is not"), std::string::npos)
          << refused.error().message;
      EXPECT_EQ(dir.ReadFile("out"), other);
    }
  }
}

// The race of check and open: while recordings are opened over and over,
// another thread swaps the output's name between a link to the user's
// file, a hard link to it, nothing, an earlier trace, and its directory
// between a real one and a link to another user's directory. For two
// seconds: the users' files never change, whatever was opened.
TEST(OutputGuard, SwappingNamesCannotRedirectARecording) {
  test_support::TempDirectory dir("tw");
  dir.WriteFile("victim.txt", "the user's letter\n");
  dir.WriteFile("elsewhere/out.trace", "another user's file\n");
  dir.MakeDir("real");
  const std::string real = dir.Host("real");
  const test_support::HostTree elsewhere_before =
      test_support::SnapshotHostTree(dir.Host("elsewhere"));
  struct stat victim_before {};
  ASSERT_EQ(stat(dir.Host("victim.txt").c_str(), &victim_before), 0);

  std::atomic<bool> done{false};
  std::thread attacker([&] {
    const std::string out = real + "/out.trace";
    const std::string staged = real + "/staged";
    const std::string marked = std::string(kTraceFirstLine) + "{\"t_us\":0}\n";
    int step = 0;
    while (!done) {
      switch (step++ % 5) {
        case 0:
          symlink(dir.Host("victim.txt").c_str(), staged.c_str());
          rename(staged.c_str(), out.c_str());
          break;
        case 1:
          link(dir.Host("victim.txt").c_str(), staged.c_str());
          rename(staged.c_str(), out.c_str());
          break;
        case 2: unlink(out.c_str()); break;
        case 3:
          if (std::FILE* file = std::fopen(staged.c_str(), "wb")) {
            std::fputs(marked.c_str(), file);
            std::fclose(file);
            rename(staged.c_str(), out.c_str());
          }
          break;
        case 4: {
          // The directory itself: for a moment a link to another user's.
          const std::string aside = dir.Host("aside");
          if (rename(real.c_str(), aside.c_str()) == 0) {
            symlink(dir.Host("elsewhere").c_str(), real.c_str());
            std::this_thread::yield();
            unlink(real.c_str());
            rename(aside.c_str(), real.c_str());
          }
          break;
        }
      }
    }
  });

  int opened = 0, refused = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < until) {
    const Result<std::FILE*> opened_file =
        OpenOneOutput("--trace", real + "/out.trace", kTraceRecording);
    if (!opened_file) {
      ++refused;
      continue;
    }
    std::FILE* file = *opened_file;
    ++opened;
    std::fputs(kTraceFirstLine, file);
    std::fputs("{\"t_us\":1,\"port\":\"61\",\"out\":\"4A\"}\n", file);
    std::fclose(file);
  }
  done = true;
  attacker.join();

  struct stat victim_after {};
  ASSERT_EQ(stat(dir.Host("victim.txt").c_str(), &victim_after), 0);
  EXPECT_EQ(dir.ReadFile("victim.txt"), "the user's letter\n");
  EXPECT_EQ(victim_after.st_mtim.tv_nsec, victim_before.st_mtim.tv_nsec);
  EXPECT_EQ(victim_after.st_mtim.tv_sec, victim_before.st_mtim.tv_sec);
  EXPECT_EQ(test_support::SnapshotHostTree(dir.Host("elsewhere")), elsewhere_before);
  EXPECT_GT(opened, 0) << refused << " refused";
}

}  // namespace
}  // namespace host
