// --video and --png of whole headless runs of the real program, read back
// by Debian's ffprobe and ffmpeg: streams, size, rate and duration; a
// frame against the picture of the same instant; the sound against the
// WAV of the same run; the same bytes run to run; and the bad cases.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/common/render/screen_state.h"
#include "frontend/common/render/vga_font.h"
#include "machine/pcsim/settings.h"
#include "support/temp_directory.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFps = 30;
constexpr int kHold_s = 2;  // the last screen held after the run, by default
constexpr uint32_t kSampleRateHz = 44100;
// The run: a short text at the middle speed (a character a timer tick,
// after a second's wait), done by about tick 40; the screen then waits
// for the key at tick 70, and the farewell takes two more.
constexpr char kText[] = "Hi there, film.\r\nOK\r\n";
constexpr char kKeys[] = "--keys=SPACE@70,SPACE,SPACE";
constexpr int kStillTick = 55;  // the text typed, the key not yet pressed

std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

struct Result {
  int exit_code = -1;
  std::string output;  // standard output and error
};

Result Shell(const std::string& command) {
  Result result;
  std::FILE* pipe = popen((command + " 2>&1 </dev/null").c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  const int status = pclose(pipe);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Runs the program in `cwd`, which is also its drive C:, so that DOS finds
// the typed file without going through the system's busy temporary
// directory.
Result Tickwave(const fs::path& cwd, const std::vector<std::string>& arguments) {
  std::string command = "cd " + Quote(cwd.string()) + " && " + Quote(TICKWAVE_BINARY) + " " +
                        Quote("--drive=C:" + cwd.string());
  for (const std::string& argument : arguments) command += " " + Quote(argument);
  return Shell(command);
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool HaveFfmpeg() { return Shell("command -v ffprobe && command -v ffmpeg").exit_code == 0; }

// ffprobe's key=value lines for one stream ("v:0", "a:0") or the format ("").
std::map<std::string, std::string> Probe(const fs::path& film, const std::string& stream) {
  const std::string what = stream.empty() ? "-show_entries format=duration,format_name:format_tags"
                                          : "-select_streams " + stream +
                                                " -show_entries stream=codec_name,width,height,"
                                                "r_frame_rate,sample_rate,start_time";
  const Result probe = Shell("ffprobe -v error " + what + " -of default=nw=1 " + Quote(film));
  std::map<std::string, std::string> values;
  std::istringstream lines(probe.output);
  for (std::string line; std::getline(lines, line);) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return values;
}

// Frame `index` of a film, or a picture, as 8-bit grey levels.
std::vector<uint8_t> GreyPixels(const fs::path& file, int index) {
  const std::string select = index < 0 ? "" : " -vf 'select=eq(n\\," + std::to_string(index) + ")'";
  const Result decoded = Shell("ffmpeg -v error -i " + Quote(file) + select +
                               " -frames:v 1 -f rawvideo -pix_fmt gray - 2>/dev/null");
  return {decoded.output.begin(), decoded.output.end()};
}

// The film's sound as 16-bit samples at 44100 Hz.
std::vector<int16_t> FilmSamples(const fs::path& film) {
  const Result decoded =
      Shell("ffmpeg -v error -i " + Quote(film) + " -vn -f s16le -ac 1 -ar 44100 - 2>/dev/null");
  std::vector<int16_t> samples(decoded.output.size() / 2);
  std::memcpy(samples.data(), decoded.output.data(), samples.size() * 2);
  return samples;
}

std::vector<int16_t> WavSamples(const fs::path& wav) {
  const std::string bytes = ReadFile(wav);
  std::vector<int16_t> samples(bytes.size() > 44 ? (bytes.size() - 44) / 2 : 0);
  std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
  return samples;
}

// Where the clicks begin: a sharp step after at least 10 ms without one.
std::vector<double> ClickOnsets_s(const std::vector<int16_t>& samples, double start_s) {
  constexpr int kStep = 1500;
  constexpr size_t kQuietSamples = kSampleRateHz / 100;
  std::vector<double> onsets;
  size_t quiet = kQuietSamples;
  for (size_t i = 1; i < samples.size(); ++i) {
    if (std::abs(samples[i] - samples[i - 1]) > kStep) {
      if (quiet >= kQuietSamples) onsets.push_back(start_s + double(i) / kSampleRateHz);
      quiet = 0;
    } else {
      ++quiet;
    }
  }
  return onsets;
}

class Film : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!HaveFfmpeg()) GTEST_SKIP() << "ffprobe and ffmpeg (Debian's ffmpeg) are not installed";
    temp_.WriteFile("text.txt", kText);
  }

  fs::path Path(const std::string& name) const { return temp_.Host(name); }
  std::string FilmName(const std::string& stem) const { return stem + "." + GetParam(); }

  // The run with a film, its WAV and the picture at kStillTick.
  Result Record(const std::string& film) const {
    return Tickwave(temp_.path(),
                    {"--headless", kKeys, "--video=" + film, "--wav=run.wav", "--png=still.png",
                     "--png-at=" + std::to_string(kStillTick), "text.txt", "m"});
  }

  test_support::TempDirectory temp_{"tickwave-film-"};
};

TEST_P(Film, StreamsSizeRateAndDurationAreTheRunsAndTheBytesRepeat) {
  const std::string film = FilmName("run");
  const Result run = Record(film);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  const bool mp4 = std::string(GetParam()) == "mp4";

  auto video = Probe(Path(film), "v:0");
  EXPECT_EQ(video["codec_name"], mp4 ? "h264" : "vp9");
  EXPECT_EQ(video["width"], "720");
  EXPECT_EQ(video["height"], "480");
  EXPECT_EQ(video["r_frame_rate"], "30/1");
  auto audio = Probe(Path(film), "a:0");
  EXPECT_EQ(audio["codec_name"], mp4 ? "aac" : "opus");
  auto format = Probe(Path(film), "");
  // MP4 keeps the tag's name as it is given, Matroska in capitals.
  EXPECT_EQ(format[mp4 ? "TAG:comment" : "TAG:COMMENT"], "tickwave film");

  // The run's simulated time is the length of its WAV; the film holds its
  // last screen 2 s longer.
  const double run_s = double(WavSamples(Path("run.wav")).size()) / kSampleRateHz;
  const double film_s = std::stod(format["duration"]);
  EXPECT_NEAR(film_s, run_s + kHold_s, 1.0 / kFps + 0.03)
      << "the container's own start may shift it";
  const int frames =
      std::stoi(Shell("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                      "stream=nb_read_frames -of csv=p=0 " +
                      Quote(Path(film)))
                    .output);
  EXPECT_EQ(frames, static_cast<int>(std::ceil(run_s * kFps - 1e-9)) + kHold_s * kFps)
      << run_s << " s";

  const Result again = Record(FilmName("again"));
  ASSERT_EQ(again.exit_code, 0) << again.output;
  EXPECT_TRUE(ReadFile(Path(film)) == ReadFile(Path(FilmName("again"))))
      << "two runs gave different films";
}

TEST_P(Film, FrameAtATickShowsThePictureOfThatTickPixelForPixel) {
  const std::string film = FilmName("run");
  const Result run = Record(film);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  // The first frame at or after the tick: the screen holds still there,
  // and the blinks stand as they do at the tick.
  const uint64_t tick_clocks = uint64_t{kStillTick} * pcsim::kClocksPerTick;
  const int frame = static_cast<int>((tick_clocks * kFps + pcsim::kTimerHz - 1) / pcsim::kTimerHz);
  ASSERT_EQ(render::BlinkPhaseAt(tick_clocks * 1000000 / pcsim::kTimerHz, 30),
            render::BlinkPhaseAt(uint64_t(frame) * 1000000 / kFps, 30))
      << "choose a tick whose frame shows the cursor as the tick does";

  const std::vector<uint8_t> picture = GreyPixels(Path("still.png"), -1);
  const std::vector<uint8_t> decoded = GreyPixels(Path(film), frame);
  ASSERT_EQ(picture.size(), 720u * 480);
  ASSERT_EQ(decoded.size(), picture.size());
  // The film is lossy: each pixel's grey level within a small step of the
  // picture's (the text's colours lie 85 levels or more apart), while a
  // frame from another instant, or a shifted one, misses by a glyph.
  constexpr int kLossyStep = 24;
  int lit = 0;
  int worst = 0;
  for (size_t i = 0; i < picture.size(); ++i) {
    lit += picture[i] > 50;
    worst = std::max(worst, std::abs(int{picture[i]} - int{decoded[i]}));
  }
  EXPECT_GT(lit, 1000) << "the picture shows the typed text";
  EXPECT_LE(worst, kLossyStep);

  // The first character typed, 'H' in the top left cell, in the VGA font
  // (whose table the renderer's tests hold against the font file).
  for (int line = 0; line < 16; ++line) {
    for (int dot = 0; dot < 9; ++dot) {
      const bool font_dot = dot < 8 && (render::kVgaFont8x16['H'][line] & (0x80 >> dot)) != 0;
      EXPECT_EQ(picture[line * 720 + dot] > 50, font_dot) << "line " << line << ", dot " << dot;
    }
  }
}

TEST_P(Film, ClicksFallWithinAFrameOfTheWavs) {
  const std::string film = FilmName("run");
  const Result run = Record(film);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  // A sample's time in the film: after the container's start of the sound,
  // against the start of the picture.
  const double start_s = std::stod(Probe(Path(film), "a:0")["start_time"]) -
                         std::stod(Probe(Path(film), "v:0")["start_time"]);
  // The characters' clicks come after the second's wait; a step in the
  // very first samples (the speaker as the machine starts) is no click,
  // and an encoder's start may smooth it away.
  const auto clicks_after_start = [](std::vector<double> onsets) {
    constexpr double kStart_s = 0.5;
    onsets.erase(onsets.begin(), std::find_if(onsets.begin(), onsets.end(),
                                              [](double t) { return t >= kStart_s; }));
    return onsets;
  };
  const std::vector<double> expected =
      clicks_after_start(ClickOnsets_s(WavSamples(Path("run.wav")), 0));
  const std::vector<double> heard =
      clicks_after_start(ClickOnsets_s(FilmSamples(Path(film)), start_s));
  ASSERT_GE(expected.size(), 15u) << "a click per character";
  ASSERT_EQ(heard.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(heard[i], expected[i], 1.0 / kFps) << "click " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Containers, Film, ::testing::Values("mp4", "webm"));

class FilmRefusal : public ::testing::Test {
 protected:
  void SetUp() override { temp_.WriteFile("text.txt", kText); }
  Result Run(const std::vector<std::string>& options) const {
    std::vector<std::string> arguments = {"--headless", kKeys};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.insert(arguments.end(), {"text.txt", "f"});
    return Tickwave(temp_.path(), arguments);
  }
  test_support::TempDirectory temp_{"tickwave-film-"};
};

TEST_F(FilmRefusal, BadOutputsAreRefusedBeforeTheRunWithAClearMessage) {
  temp_.WriteFile("notes.mp4", "my notes\r\n");
  temp_.WriteFile("photo.png", "not a picture of ours");
  const struct {
    std::vector<std::string> options;
    int exit_code;
    std::string message;
  } cases[] = {
      {{"--video=film.avi"},
       2,
       "a film's name ends in .mp4 (H.264 and AAC), .webm (VP9 and Opus) or .gif (no sound)"},
      {{"--video=film"}, 2, "a film's name ends in .mp4"},
      {{"--video=no/such/dir/film.mp4"}, 2, "--video=no/such/dir/film.mp4: there is no directory"},
      {{"--png=no/such/dir/p.png"}, 2, "--png=no/such/dir/p.png: there is no directory"},
      {{"--video=text.txt"}, 2, "a film's name ends in .mp4"},
      {{"--video=notes.mp4"},
       2,
       "--video=notes.mp4: that file exists and is not a film of tickwave;"},
      {{"--png=photo.png"},
       2,
       "--png=photo.png: that file exists and is not a picture of tickwave;"},
      {{"--video=a.webm", "--png=a.webm"}, 2, "are the same file"},
      {{"--fps=0"}, 2, "--fps wants a frame rate from 1 to 70"},
      {{"--fps=71"}, 2, "--fps wants a frame rate from 1 to 70"},
      {{"--png-at=x"}, 2, "--png-at wants a timer tick"},
      {{"--png-at=10"}, 2, "--png-at gives the tick of --png's picture; give --png=FILE too"},
      {{"--fps=25"}, 2, "--fps gives the frame rate of --video's film; give --video=FILE too"},
      {{"--png=late.png", "--png-at=5000"}, 1, "--png-at=5000: the run ended at tick"},
  };
  for (const auto& c : cases) {
    const Result run = Run(c.options);
    EXPECT_EQ(run.exit_code, c.exit_code) << c.options[0] << "\n" << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.options[0] << "\n" << run.output;
  }
  EXPECT_EQ(temp_.ReadFile("notes.mp4"), "my notes\r\n");
  EXPECT_EQ(temp_.ReadFile("photo.png"), "not a picture of ours");
}

TEST_F(FilmRefusal, FileAsTheFilmIsRefusedAndAnEarlierFilmOrPictureIsReplaced) {
  temp_.WriteFile("typed.mp4", kText);
  const Result as_file =
      Tickwave(temp_.path(), {"--headless", kKeys, "--video=typed.mp4", "typed.mp4", "f"});
  EXPECT_EQ(as_file.exit_code, 2);
  EXPECT_NE(as_file.output.find("that is FILE"), std::string::npos) << as_file.output;
  EXPECT_EQ(temp_.ReadFile("typed.mp4"), kText);

  for (int round = 0; round < 2; ++round) {
    const Result run = Run({"--video=film.webm", "--png=last.png"});
    EXPECT_EQ(run.exit_code, 0) << "round " << round << ": " << run.output;
  }
}

// A full disk, on a small tmpfs where this test may mount one.
TEST_F(FilmRefusal, FullDiskEndsWithExitOneAndTheFilmPlaysUpToWhereItStopped) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffprobe is not installed";
  const std::string disk = temp_.Host("disk");
  fs::create_directory(disk);
  if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=160k") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno)
                 << "); the full disk is not tried";
  }
  std::string text;
  for (int line = 0; line < 40; ++line)
    text += "A line of a longer text, typed to fill the disk.\r\n";
  temp_.WriteFile("long.txt", text);
  for (const char* name : {"disk/full.mp4", "disk/full.webm"}) {
    const Result run = Tickwave(temp_.path(), {"--headless", "--until=400",
                                               std::string("--video=") + name, "long.txt", "m"});
    EXPECT_EQ(run.exit_code, 1) << run.output;
    EXPECT_NE(run.output.find(std::string("could not write all of the film to ") + name +
                              ": No space left on device"),
              std::string::npos)
        << run.output;
    const Result frames = Shell(
        "ffprobe -v quiet -count_packets -select_streams v:0 -show_entries "
        "stream=nb_read_packets -of csv=p=0 " +
        Quote(temp_.Host(name)));
    EXPECT_GE(std::atoi(frames.output.c_str()), kFps) << name << ": at least a second plays";
    fs::remove(temp_.Host(name));
  }
  umount(disk.c_str());
}

// The README's picture and film are what scripts/make-pictures makes
// today: the picture byte for byte, the film frame for frame (within the
// lossy codec's step, so that another build of the encoder passes).
TEST(ReadmePictures, MatchWhatTheProgramDrawsToday) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffprobe and ffmpeg are not installed";
  test_support::TempDirectory temp("tickwave-pictures-");
  const fs::path docs = fs::path(TICKWAVE_SOURCE_DIR) / "docs";
  const Result made = Shell("TICKWAVE=" + Quote(TICKWAVE_BINARY) + " " +
                            Quote(std::string(TICKWAVE_SOURCE_DIR) + "/scripts/make-pictures") +
                            " " + Quote(temp.path()));
  ASSERT_EQ(made.exit_code, 0) << made.output;
  EXPECT_TRUE(ReadFile(docs / "typing.png") == ReadFile(temp.Host("typing.png")))
      << "docs/typing.png is not what the program draws: run scripts/make-pictures";
  const auto FrameCount = [](const fs::path& film) {
    return Shell(
               "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
               "stream=nb_read_frames -of csv=p=0 " +
               Quote(film))
        .output;
  };
  const std::string frames = FrameCount(docs / "typing.webm");
  ASSERT_EQ(frames, FrameCount(temp.Host("typing.webm")))
      << "docs/typing.webm is not the run's length: run scripts/make-pictures";
  // Every 15th frame, decoded in one pass.
  const auto Frames = [](const fs::path& film) {
    return Shell("ffmpeg -v error -i " + Quote(film) +
                 " -vf 'select=not(mod(n\\,15))' -vsync passthrough -f rawvideo -pix_fmt gray -"
                 " 2>/dev/null")
        .output;
  };
  const std::string committed = Frames(docs / "typing.webm");
  const std::string fresh = Frames(temp.Host("typing.webm"));
  ASSERT_EQ(committed.size(), fresh.size());
  ASSERT_GT(fresh.size(), 0u);
  constexpr size_t kFrameBytes = 720 * 480;
  for (size_t at = 0; at < fresh.size(); at += kFrameBytes) {
    int worst = 0;
    for (size_t i = at; i < at + kFrameBytes && i < fresh.size(); ++i) {
      worst = std::max(worst, std::abs(int{uint8_t(committed[i])} - int{uint8_t(fresh[i])}));
    }
    EXPECT_LE(worst, 24) << "frame " << at / kFrameBytes * 15
                         << " of docs/typing.webm: run scripts/make-pictures";
  }
}

}  // namespace
