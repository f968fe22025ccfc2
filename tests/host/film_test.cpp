// --video and --png of whole headless runs of the real program, read back
// by Debian's ffprobe and ffmpeg: streams, size, rate and duration; a
// frame against the picture of the same instant; the sound against the
// WAV of the same run; the same bytes run to run; and the bad cases.
#include <gtest/gtest.h>
#include <signal.h>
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
#include "frontend/linux/launcher/exit_code.h"
#include "machine/pcsim/settings.h"
#include "support/shell_run.h"
#include "support/temp_directory.h"

namespace {

using host::Code;
using host::ExitCode;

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

constexpr auto& Quote = test_support::ShellQuote;

using Result = test_support::ShellRun;  // standard output and error

Result Shell(const std::string& command) {
  return test_support::RunShell(command + " 2>&1 </dev/null");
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

// The number after the first `key` in a JSON text (-1 without one).
int JsonNumber(const std::string& json, const std::string& key) {
  const size_t at = json.find(key);
  return at == std::string::npos ? -1 : std::atoi(json.c_str() + at + key.size());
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
    return Tickwave(temp_.path(), {"--headless", kKeys, "--video=" + film, "--wav=run.wav",
                                   "--png=still.png", "--png-at=" + std::to_string(kStillTick),
                                   "--screens=screens", "text.txt", "m"});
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
  // The mark: the encoder tag (Matroska writes tag names in capitals).
  EXPECT_EQ(format[mp4 ? "TAG:encoder" : "TAG:ENCODER"], "tickwave film");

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

  // The typing cursor (INT 10h AH=01h CX=0007h) as a VGA BIOS draws it: a
  // block over all 16 lines of its cell, shown at this tick.
  const std::string screen = ReadFile(Path("screens/001.json"));
  const int cursor_row = JsonNumber(screen, "\"row\":");
  const int cursor_col = JsonNumber(screen, "\"col\":");
  for (int line = 0; line < 16; ++line) {
    for (int dot = 0; dot < 9; ++dot) {
      const size_t at = size_t(cursor_row * 16 + line) * 720 + cursor_col * 9 + dot;
      EXPECT_GT(picture[at], 50) << "cursor line " << line << ", dot " << dot;
      EXPECT_GT(decoded[at], 50) << "the film's cursor, line " << line << ", dot " << dot;
    }
  }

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

// Every frame of a film as RGB, with its start in seconds (a GIF's frames
// come only where the picture changed).
struct DecodedFrames {
  int width_px = 0;
  int height_px = 0;
  std::vector<double> starts_s;
  std::vector<std::string> pixels;
};

DecodedFrames DecodeFrames(const fs::path& film) {
  DecodedFrames frames;
  const auto video = Probe(film, "v:0");
  frames.width_px = std::atoi(video.at("width").c_str());
  frames.height_px = std::atoi(video.at("height").c_str());
  const Result times = Shell(
      "ffprobe -v error -select_streams v:0 -show_entries frame=pts_time "
      "-of csv=p=0 " +
      Quote(film));
  std::istringstream lines(times.output);
  for (std::string line; std::getline(lines, line);) {
    char* end = nullptr;
    const double start_s = std::strtod(line.c_str(), &end);
    if (end != line.c_str()) frames.starts_s.push_back(start_s);
  }
  const Result decoded = Shell("ffmpeg -v error -i " + Quote(film) +
                               " -vsync passthrough -f rawvideo -pix_fmt rgb24 - 2>/dev/null");
  const size_t bytes = size_t(frames.width_px) * frames.height_px * 3;
  for (size_t at = 0; at + bytes <= decoded.output.size(); at += bytes) {
    frames.pixels.push_back(decoded.output.substr(at, bytes));
  }
  return frames;
}

std::string PictureRgb(const fs::path& png) {
  return Shell("ffmpeg -v error -i " + Quote(png) + " -f rawvideo -pix_fmt rgb24 - 2>/dev/null")
      .output;
}

// The frame of `frames` shown at `time_s`.
const std::string& FrameShownAt(const DecodedFrames& frames, double time_s) {
  size_t index = 0;
  while (index + 1 < frames.starts_s.size() && frames.starts_s[index + 1] <= time_s + 1e-6) ++index;
  return frames.pixels.at(index);
}

// The first frame at or after a timer tick, at `fps`.
uint64_t FrameAtTick(uint64_t tick, int fps) {
  return (tick * pcsim::kClocksPerTick * fps + pcsim::kTimerHz - 1) / pcsim::kTimerHz;
}

class FilmTiming : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveFfmpeg()) GTEST_SKIP() << "ffprobe and ffmpeg (Debian's ffmpeg) are not installed";
    temp_.WriteFile("text.txt", kText);
  }
  Result Run(const std::vector<std::string>& options, const char* keys = kKeys) const {
    std::vector<std::string> arguments = {"--headless", keys};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.insert(arguments.end(), {"text.txt", "m"});
    return Tickwave(temp_.path(), arguments);
  }
  fs::path Path(const std::string& name) const { return temp_.Host(name); }
  test_support::TempDirectory temp_{"tickwave-film-"};
};

// The cursor blinks every 8 retraces, at 60 Hz on the 30-row screen: 4
// frames at 30 fps and 8 at 60, every time, while the screen holds still.
TEST_F(FilmTiming, CursorBlinksInEqualRunsOfFrames) {
  constexpr char kLongStill[] = "--keys=SPACE@160,SPACE,SPACE";
  ASSERT_EQ(Run({"--screens=screens"}, kLongStill).exit_code, 0);
  const std::string screen = ReadFile(Path("screens/001.json"));
  const int row = JsonNumber(screen, "\"row\":");
  const int col = JsonNumber(screen, "\"col\":");
  for (const int fps : {30, 60}) {
    const std::string film = "blink" + std::to_string(fps) + ".mp4";
    const Result run = Run({"--video=" + film, "--fps=" + std::to_string(fps)}, kLongStill);
    ASSERT_EQ(run.exit_code, 0) << run.output;
    // The cursor's text row, from column 0 (a crop at an even offset keeps
    // every frame as it is).
    const Result cells = Shell("ffmpeg -v error -i " + Quote(Path(film)) +
                               " -vf crop=720:16:0:" + std::to_string(row * 16) +
                               " -vsync passthrough -f rawvideo -pix_fmt gray - 2>/dev/null");
    constexpr size_t kRowBytes = 720 * 16;
    // The frames from tick 50 to 150: the text typed, no key yet.
    std::vector<int> runs;
    bool lit_before = false;
    for (uint64_t frame = FrameAtTick(50, fps); frame < FrameAtTick(150, fps); ++frame) {
      ASSERT_LE((frame + 1) * kRowBytes, cells.output.size());
      int sum = 0;
      for (int line = 0; line < 16; ++line) {
        for (int dot = 0; dot < 9; ++dot) {
          sum += uint8_t(cells.output[frame * kRowBytes + line * 720 + col * 9 + dot]);
        }
      }
      const bool lit = sum / 144 > 100;
      if (runs.empty() || lit != lit_before) runs.push_back(0);
      ++runs.back();
      lit_before = lit;
    }
    ASSERT_GT(runs.size(), 10u) << fps << " fps";
    for (size_t i = 1; i + 1 < runs.size(); ++i) {
      EXPECT_EQ(runs[i], 8 * fps / 60) << fps << " fps, run " << i;
    }
  }
}

// The first frame and the sound's first sample both at 0, in WebM too.
TEST_F(FilmTiming, WebmStartsPictureAndSoundTogether) {
  ASSERT_EQ(Run({"--video=run.webm"}).exit_code, 0);
  const auto first = [&](const char* stream) {
    const Result probe = Shell("ffprobe -v error -select_streams " + std::string(stream) +
                               " -show_entries frame=pts_time -of csv=p=0 -read_intervals %+#1 " +
                               Quote(Path("run.webm")));
    return std::stod(probe.output);
  };
  EXPECT_EQ(first("v:0"), first("a:0"));
}

// Key frames at most every 10 s and only where the screen's content
// changes: typing gets one every 10 s; a page that only blinks for 22 s
// (the help's second, from 5 s on) gets none, though x264 may open the
// page itself with one.
TEST_F(FilmTiming, KeyFramesEveryTenSecondsOnlyWhereTheContentChanges) {
  std::string long_text;
  for (int line = 0; line < 100; ++line) long_text += "A line of a text typed for a while.\r\n";
  temp_.WriteFile("long.txt", long_text);
  const auto key_frames_s = [&](const std::string& film, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--headless", "--video=" + film});
    Tickwave(temp_.path(), arguments);
    const Result probe = Shell(
        "ffprobe -v error -select_streams v:0 -show_entries packet=pts_time,flags -of csv=p=0 " +
        Quote(Path(film)));
    std::vector<double> keys_s;
    std::istringstream lines(probe.output);
    for (std::string line; std::getline(lines, line);) {
      if (line.find(",K") != std::string::npos) keys_s.push_back(std::stod(line));
    }
    std::sort(keys_s.begin(), keys_s.end());
    return keys_s;
  };
  for (const std::string extension : {"mp4", "webm"}) {
    SCOPED_TRACE(extension);
    const std::vector<double> typing_s =
        key_frames_s("typing." + extension, {"--until=455", "long.txt", "m"});  // 25 s
    ASSERT_EQ(typing_s.size(), 3u);
    EXPECT_EQ(typing_s[0], 0.0);
    EXPECT_NEAR(typing_s[1], 10.0, 0.5 / kFps);
    EXPECT_NEAR(typing_s[2], 20.0, 0.5 / kFps);

    const std::vector<double> help_s =
        key_frames_s("help." + extension, {"--keys=SPACE@91,SPACE@455"});
    ASSERT_FALSE(help_s.empty());
    EXPECT_EQ(help_s[0], 0.0);
    EXPECT_LE(help_s.back(), 5.0 + 0.5 / kFps) << "a key frame on a page that only blinks";
  }
}

// The farewell's last screen lasts 5 ms: the film ends on it, held.
TEST_F(FilmTiming, LastFrameIsTheLastScreen) {
  const Result run = Run({"--video=run.mp4", "--png=last.png", "--screens=screens"});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  const std::string last_screen = ReadFile(Path("screens/002.json"));
  EXPECT_NE(last_screen.find("Bye!"), std::string::npos) << last_screen;
  const int row = JsonNumber(last_screen, "\"row\":");
  const int col = JsonNumber(last_screen, "\"col\":");
  const std::vector<uint8_t> picture = GreyPixels(Path("last.png"), -1);
  const Result count = Shell(
      "ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames "
      "-of csv=p=0 " +
      Quote(Path("run.mp4")));
  const std::vector<uint8_t> film =
      GreyPixels(Path("run.mp4"), std::atoi(count.output.c_str()) - 1);
  ASSERT_EQ(picture.size(), 720u * 400) << "the farewell's 25 rows";
  ASSERT_EQ(film.size(), 720u * 480);
  int worst = 0;
  for (int y = 0; y < 480; ++y) {
    const int line = y * 400 / 480;  // the 400 lines stretched to 480
    if (line / 16 == row) continue;  // the cursor's row: its blink may differ
    for (int x = 0; x < 720; ++x) {
      worst = std::max(worst, std::abs(int{picture[line * 720 + x]} - int{film[y * 720 + x]}));
    }
  }
  EXPECT_LE(worst, 24) << "the last frame is not the last screen (cursor at " << col << ")";
}

// A GIF is lossless: its frames are --png's pictures at the same ticks,
// pixel for pixel, at --scale=2 too, and from --video-from's tick on.
TEST_F(FilmTiming, GifFramesArePngPicturesPixelForPixel) {
  // The text typed, the key not yet pressed: the cursor shown, shown, hidden.
  const int kTicks[] = {50, 55, 61};
  for (const int tick : kTicks) {
    const uint64_t frame = FrameAtTick(tick, kFps);
    const uint64_t tick_clocks = uint64_t(tick) * pcsim::kClocksPerTick;
    ASSERT_EQ(render::BlinkPhaseAt(tick_clocks, pcsim::kTimerHz, 30),
              render::BlinkPhaseAt(frame, kFps, 30))
        << "choose ticks whose frames show the cursor as the tick does";
  }
  for (const int scale : {1, 2}) {
    const std::string gif = "run" + std::to_string(scale) + ".gif";
    const Result run = Run({"--video=" + gif, "--scale=" + std::to_string(scale)});
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(Probe(Path(gif), "")["TAG:comment"], "tickwave film");
    const DecodedFrames frames = DecodeFrames(Path(gif));
    EXPECT_EQ(frames.width_px, 720 * scale);
    EXPECT_EQ(frames.height_px, 480 * scale);
    for (const int tick : kTicks) {
      const std::string png = "at" + std::to_string(tick) + "x" + std::to_string(scale) + ".png";
      ASSERT_EQ(Run({"--png=" + png, "--png-at=" + std::to_string(tick),
                     "--scale=" + std::to_string(scale)})
                    .exit_code,
                0);
      const double shown_s = std::round(double(FrameAtTick(tick, kFps)) * 100 / kFps) / 100;
      EXPECT_TRUE(FrameShownAt(frames, shown_s) == PictureRgb(Path(png)))
          << "tick " << tick << ", scale " << scale;
    }
  }
  // --scale=2 repeats each pixel of the picture twice across and down.
  const std::string one = PictureRgb(Path("at55x1.png"));
  const std::string two = PictureRgb(Path("at55x2.png"));
  ASSERT_EQ(two.size(), one.size() * 4);
  std::string doubled;
  for (int y = 0; y < 480; ++y) {
    std::string line;
    for (int x = 0; x < 720; ++x)
      line += one.substr(size_t(y * 720 + x) * 3, 3) + one.substr(size_t(y * 720 + x) * 3, 3);
    doubled += line + line;
  }
  EXPECT_TRUE(doubled == two) << "--scale=2 is not the picture with its pixels doubled";
  // --video-from: the first frame is the screen at that tick.
  ASSERT_EQ(Run({"--video=from.gif", "--video-from=55"}).exit_code, 0);
  EXPECT_TRUE(DecodeFrames(Path("from.gif")).pixels.at(0) == PictureRgb(Path("at55x1.png")));
}

// The program clicks a byte, pauses, then writes it: a character appears
// with the next byte's click, 0.7 ms after its write, on the first frame
// after the write.
TEST_F(FilmTiming, CharacterAppearsWithTheNextBytesClick) {
  ASSERT_EQ(Run({"--video=run.gif", "--wav=run.wav"}).exit_code, 0);
  std::vector<double> clicks = ClickOnsets_s(WavSamples(Path("run.wav")), 0);
  clicks.erase(clicks.begin(),
               std::find_if(clicks.begin(), clicks.end(), [](double t) { return t >= 0.5; }));
  const DecodedFrames frames = DecodeFrames(Path("run.gif"));
  const std::string typed = "Hi there, film.";
  ASSERT_GT(clicks.size(), typed.size());
  for (size_t col = 0; col + 1 < typed.size(); ++col) {
    if (typed[col] == ' ') continue;
    // The first frame that shows something in the character's cell.
    double appears_s = -1;
    for (size_t i = 0; i < frames.pixels.size() && appears_s < 0; ++i) {
      for (int line = 0; line < 16 && appears_s < 0; ++line) {
        for (size_t dot = 0; dot < 8; ++dot) {
          if (frames.pixels[i][(size_t(line) * 720 + col * 9 + dot) * 3 + 1] != 0) {
            appears_s = frames.starts_s[i];
            break;
          }
        }
      }
    }
    // A frame shows a character from its first instant after the write (a
    // GIF's instant rounded to a hundredth): the next byte's click comes
    // within that frame before it, and the byte's own click a pause
    // earlier.
    constexpr double kRounding_s = 0.006;
    const auto next = std::find_if(clicks.begin(), clicks.end(), [&](double t) {
      return t >= appears_s - 1.0 / kFps - kRounding_s;
    });
    ASSERT_NE(next, clicks.end());
    EXPECT_LE(*next, appears_s + kRounding_s) << "'" << typed[col] << "'";
    if (next != clicks.begin()) {
      EXPECT_GT(*next - *(next - 1), 0.04) << "'" << typed[col] << "'";
    }
  }
}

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
      {{"--video=late.mp4", "--video-from=5000"},
       1,
       "--video-from=5000: the run ended at tick 70, before the film's start; no film was "
       "written to late.mp4"},
      {{"--until=100", "--video=late.webm", "--video-from=101"},
       2,
       "--video-from=101 is after --until=100: the run ends before the film would start"},
      {{"--until=100", "--png=late.png", "--png-at=101"},
       2,
       "--png-at=101 is after --until=100: the run ends before the picture's tick"},
  };
  for (const auto& c : cases) {
    const Result run = Run(c.options);
    EXPECT_EQ(run.exit_code, c.exit_code) << c.options[0] << "\n" << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.options[0] << "\n" << run.output;
  }
  EXPECT_EQ(temp_.ReadFile("notes.mp4"), "my notes\r\n");
  EXPECT_EQ(temp_.ReadFile("photo.png"), "not a picture of ours");
  // A film that never started holds nothing and is not left behind.
  for (const char* name : {"late.mp4", "late.webm", "late.png"}) EXPECT_FALSE(temp_.Exists(name));
}

TEST_F(FilmRefusal, FileAsTheFilmIsRefusedAndAnEarlierFilmOrPictureIsReplaced) {
  temp_.WriteFile("typed.mp4", kText);
  const Result as_file =
      Tickwave(temp_.path(), {"--headless", kKeys, "--video=typed.mp4", "typed.mp4", "f"});
  EXPECT_EQ(as_file.exit_code, Code(ExitCode::BadCommandLine));
  EXPECT_NE(as_file.output.find("that is FILE"), std::string::npos) << as_file.output;
  EXPECT_EQ(temp_.ReadFile("typed.mp4"), kText);

  for (int round = 0; round < 2; ++round) {
    const Result run = Run({"--video=film.webm", "--png=last.png"});
    EXPECT_EQ(run.exit_code, 0) << "round " << round << ": " << run.output;
  }
}

// A film of ours is known by its head alone, however long it is: the
// demo's film (longer than the part of a film that is read), its GIF and
// a film of the demo typed in MP4 are replaced by the next run.
TEST_F(FilmRefusal, AFilmOfOursLongerThanItsHeadIsReplaced) {
  const fs::path docs = fs::path(TICKWAVE_SOURCE_DIR) / "docs";
  for (const char* name : {"typing.webm", "typing.gif"}) {
    fs::copy_file(docs / name, fs::path(temp_.path()) / name);
  }
  ASSERT_GT(fs::file_size(fs::path(temp_.path()) / "typing.webm"), 64u * 1024);
  fs::copy_file(docs / "demo.txt", fs::path(temp_.path()) / "demo.txt");
  const std::vector<std::string> demo = {"--headless", "--keys=SPACE@124,SPACE,SPACE"};
  std::vector<std::string> mp4 = demo;
  mp4.insert(mp4.end(), {"--video=typing.mp4", "demo.txt", "m"});
  ASSERT_EQ(Tickwave(temp_.path(), mp4).exit_code, 0);
  ASSERT_GT(fs::file_size(fs::path(temp_.path()) / "typing.mp4"), 64u * 1024);
  for (const char* name : {"typing.webm", "typing.gif", "typing.mp4"}) {
    std::vector<std::string> again = demo;
    again.insert(again.end(), {std::string("--video=") + name, "demo.txt", "m"});
    const Result run = Tickwave(temp_.path(), again);
    EXPECT_EQ(run.exit_code, 0) << name << "\n" << run.output;
  }
}

// Only a film this program wrote is replaced: not one another tool cut or
// re-muxed from it (which keeps its metadata), nor one whose title or
// comment says "tickwave film".
TEST_F(FilmRefusal, OnlyAFilmOfOursIsReplacedNotOneMadeFromIt) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  for (const std::string extension : {"mp4", "webm", "gif"}) {
    SCOPED_TRACE(extension);
    const std::string ours = "ours." + extension;
    ASSERT_EQ(Run({"--video=" + ours}).exit_code, 0);
    const std::string made[] = {
        "-t 1 -c copy cut." + extension,
        "-c copy -movflags +faststart -fflags +bitexact remuxed." + extension,
        "-c copy -metadata title='cut from a tickwave film' -metadata comment='tickwave film' "
        "titled." +
            extension,
    };
    for (const std::string& how : made) {
      ASSERT_EQ(Shell("cd " + Quote(temp_.path()) + " && ffmpeg -v error -i " + ours + " " + how)
                    .exit_code,
                0)
          << how;
      const std::string name = how.substr(how.rfind(' ') + 1);
      const std::string before = temp_.ReadFile(name);
      const Result run = Run({"--video=" + name});
      EXPECT_EQ(run.exit_code, 2) << how << "\n" << run.output;
      EXPECT_NE(run.output.find("that file exists and is not a film of tickwave"),
                std::string::npos)
          << run.output;
      EXPECT_EQ(temp_.ReadFile(name), before) << how;
    }
    EXPECT_EQ(Run({"--video=" + ours}).exit_code, 0) << "ours is replaced";
  }
}

// A film whose run is killed at once, before its encoders have given a
// packet, holds its header as far as it is written then (an MP4's file
// type, a WebM's header whole) and is a film the next run may replace.
// (A live film killed once the text is being typed also plays, empty:
// LiveTerminal.FilmKilledInItsFirstSecondsHasItsHeader.)
TEST_F(FilmRefusal, AFilmKilledAtOnceHasItsHeader) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffprobe is not installed";
  std::string text;
  for (int line = 0; line < 400; ++line) text += "A line of a long text, typed for a while.\r\n";
  temp_.WriteFile("long.txt", text);
  for (const std::string extension : {"mp4", "webm"}) {
    SCOPED_TRACE(extension);
    const std::string film = "killed." + extension;
    const pid_t child = fork();
    if (child == 0) {
      if (chdir(temp_.path().c_str()) != 0) _exit(126);
      execl(TICKWAVE_BINARY, TICKWAVE_BINARY, "--headless", "--until=1000000",
            ("--video=" + film).c_str(), "long.txt", "m", static_cast<char*>(nullptr));
      _exit(127);
    }
    // Killed as soon as the file has any bytes.
    for (int wait = 0; wait < 5000 && !(temp_.Exists(film) && !temp_.ReadFile(film).empty());
         ++wait) {
      usleep(1000);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    ASSERT_FALSE(temp_.ReadFile(film).empty());
    EXPECT_EQ(Run({"--video=" + film}).exit_code, 0) << "the killed film is replaced";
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
    EXPECT_EQ(run.exit_code, Code(ExitCode::HostFailure)) << run.output;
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
  EXPECT_TRUE(ReadFile(docs / "typing.gif") == ReadFile(temp.Host("typing.gif")))
      << "docs/typing.gif is not what the program draws: run scripts/make-pictures";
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
  // The sound, decoded: each 20 ms of it as loud as the program makes it
  // today (a lossy codec keeps the loudness of each stretch, so another
  // build of the encoder passes; a click louder, softer or moved fails).
  const auto Sound = [](const fs::path& film) {
    const std::string bytes =
        Shell("ffmpeg -v error -i " + Quote(film) + " -map 0:a -f s16le -ac 1 -ar 48000 -").output;
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
  };
  const std::vector<int16_t> committed_sound = Sound(docs / "typing.webm");
  const std::vector<int16_t> fresh_sound = Sound(temp.Host("typing.webm"));
  ASSERT_EQ(committed_sound.size(), fresh_sound.size())
      << "docs/typing.webm's sound is not the run's length: run scripts/make-pictures";
  ASSERT_GT(fresh_sound.size(), 0u);
  constexpr size_t kWindow = 960;  // 20 ms at 48 kHz
  constexpr double kFullScale = 32768.0;
  size_t louder_or_softer = 0;
  for (size_t at = 0; at + kWindow <= fresh_sound.size(); at += kWindow) {
    double committed_energy = 0;
    double fresh_energy = 0;
    for (size_t i = at; i < at + kWindow; ++i) {
      committed_energy += double(committed_sound[i]) * committed_sound[i];
      fresh_energy += double(fresh_sound[i]) * fresh_sound[i];
    }
    const double committed_rms = std::sqrt(committed_energy / kWindow) / kFullScale;
    const double fresh_rms = std::sqrt(fresh_energy / kWindow) / kFullScale;
    if (std::abs(committed_rms - fresh_rms) > 0.02 + 0.2 * std::max(committed_rms, fresh_rms)) {
      ++louder_or_softer;
    }
  }
  EXPECT_EQ(louder_or_softer, 0u)
      << "stretches of 20 ms whose loudness differs in docs/typing.webm: run scripts/make-pictures";
}

}  // namespace
