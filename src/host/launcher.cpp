#include "host/launcher.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "host/audio_output.h"
#include "host/cast_writer.h"
#include "host/ctrl_c_pair.h"
#include "host/film_writer.h"
#include "host/launcher_options.h"
#include "host/live_front_end.h"
#include "host/output_guard.h"
#include "host/picture_writer.h"
#include "host/screen_json.h"
#include "host/speaker_feed.h"
#include "host/terminal_capability.h"
#include "host/terminal_session.h"
#include "host/trace_writer.h"
#include "host/wav_writer.h"
#include "platform/pcsim/clock.h"
#include "platform/pcsim/keyboard.h"
#include "platform/pcsim/machine.h"
#include "program/program.h"

namespace host {
namespace {

constexpr int kUsageError = 2;
constexpr uint8_t kUntilReached = 4;

// Every message goes out with its control bytes escaped: whatever of an
// argument or a path it echoes cannot drive the terminal.
void Say(const std::string& message) {
  std::fprintf(stderr, "tickwave: %s\n", ShownArgument(message, std::string::npos).c_str());
}

int Fail(const std::string& message, int code) {
  Say(message);
  return code;
}

std::string WorkingDirectory() {
  std::vector<char> buffer(4096);
  if (getcwd(buffer.data(), buffer.size()) == nullptr) return "/";
  return buffer.data();
}

// "13 h 31 min 35 s".
std::string DurationText(uint64_t seconds) {
  std::string text;
  if (seconds >= 3600) text += std::to_string(seconds / 3600) + " h ";
  if (seconds >= 60) text += std::to_string(seconds / 60 % 60) + " min ";
  return text + std::to_string(seconds % 60) + " s";
}

// --until=TICK: ends the run when simulated time reaches that timer tick.
class UntilTick : public pcsim::MachineObserver {
 public:
  UntilTick(pcsim::Machine& machine, uint64_t tick) : machine_(machine), tick_(tick) {}
  void OnIdle() override {
    if (machine_.clock().ticks_since_start() >= tick_) {
      machine_.EndRun(kUntilReached, "the run reached tick " + std::to_string(tick_) +
                                         " of --until and was ended there");
    }
  }

 private:
  pcsim::Machine& machine_;
  uint64_t tick_;
};

// Removes an observer when the run ends, however it ends.
class ObserverScope {
 public:
  ObserverScope(pcsim::Machine& machine, pcsim::MachineObserver* observer)
      : machine_(machine), observer_(observer) {
    if (observer_ != nullptr) machine_.AddObserver(observer_);
  }
  ~ObserverScope() {
    if (observer_ != nullptr) machine_.RemoveObserver(observer_);
  }
  ObserverScope(const ObserverScope&) = delete;
  ObserverScope& operator=(const ObserverScope&) = delete;

 private:
  pcsim::Machine& machine_;
  pcsim::MachineObserver* observer_;
};

}  // namespace

int RunLauncher(const std::vector<std::string>& arguments) {
  const std::string cwd = WorkingDirectory();
  ParseResult parsed = ParseLauncherArguments(arguments, cwd);
  if (!parsed.options) return Fail(parsed.error, kUsageError);
  const LauncherOptions& options = *parsed.options;
  if (options.show_usage) {
    std::fputs(LauncherUsage(), stdout);
    return 0;
  }
  if (options.show_version) {
    std::printf("tickwave %s\n", LauncherVersion());
    return 0;
  }
  // --png-at and --fps shape a recording; given without it they would be
  // lost without a word.
  if (options.png_tick && options.png_path.empty()) {
    return Fail("--png-at gives the tick of --png's picture; give --png=FILE too", kUsageError);
  }
  if (options.film_fps_given && options.video_path.empty()) {
    return Fail("--fps gives the frame rate of --video's film; give --video=FILE too", kUsageError);
  }
  MachineSetup setup = MakeMachineSettings(options, cwd);
  if (!setup.settings) return Fail(setup.error, kUsageError);

  // The recordings, before anything runs: a bad path is a usage error,
  // and one that would replace what is not a recording of its own is
  // refused before any of them is opened.
  const std::string unsafe =
      CheckOutputs(RunOutputs{options.wav_path, options.trace_path, options.screens_dir,
                              options.cast_path, options.video_path, options.png_path},
                   setup.file_host_path);
  if (!unsafe.empty()) return Fail(unsafe, kUsageError);
  std::string error;
  TraceWriter trace;
  if (!options.trace_path.empty() && !trace.Open(options.trace_path, error)) {
    return Fail(error, kUsageError);
  }
  WavWriter wav;
  if (!options.wav_path.empty() && !wav.Open(options.wav_path, kAudioSampleRateHz, error)) {
    return Fail(error, kUsageError);
  }

  pcsim::Machine machine(*setup.settings);
  machine.keyboard().Script(options.keys);
  machine.keyboard().set_host_input(!options.headless);

  CastWriter cast(machine, options.adapter == pcsim::Adapter::Vga ? 30 : 25);
  if (!options.cast_path.empty() && !cast.Open(options.cast_path, error)) {
    return Fail(error, kUsageError);
  }

  FilmWriter film(machine, options.film_fps);
  if (!options.video_path.empty() && !film.Open(options.video_path, kAudioSampleRateHz, error)) {
    return Fail(error, kUsageError);
  }
  PictureWriter picture(machine, options.png_tick);
  if (!options.png_path.empty() && !picture.Open(options.png_path, error)) {
    return Fail(error, kUsageError);
  }

  std::optional<ScreensWriter> screens;
  if (!options.screens_dir.empty()) {
    screens.emplace(machine, options.screens_dir);
    if (!screens->Prepare(error)) return Fail(error, kUsageError);
  }

  AudioOutput audio;
  TerminalSession terminal;
  std::optional<LiveFrontEnd> live;
  if (!options.headless) {
    if (!TerminalSession::Available(error)) return Fail(error, 1);
    const char* term = std::getenv("TERM");
    if (!TerminalMovesCursor(term != nullptr ? term : "", TerminfoDirectories())) {
      return Fail("this terminal (TERM=" + std::string(term != nullptr ? term : "") +
                      ") cannot move its cursor, which the screen needs; run in one that can"
                      " (an xterm, say), or use --headless, with --screens=DIR to keep the"
                      " screens",
                  1);
    }
    // The sound first: its notice, if any, is written before the alternate
    // screen hides the normal one, and is read there after the run.
    if (options.audio) {
      std::string notice;
      if (!audio.Open(kAudioSampleRateHz, notice)) Say(notice);
    }
    if (!terminal.Open(error)) return Fail(error, 1);
    live.emplace(machine, terminal);
  }
  SpeakerFeed speaker(machine, &wav, &audio, &film);
  std::optional<UntilTick> until;
  if (options.until_tick) until.emplace(machine, *options.until_tick);

  int code = 0;
  std::string reason;
  {
    ObserverScope trace_scope(machine, options.trace_path.empty() ? nullptr : &trace);
    ObserverScope screens_scope(machine, screens ? &*screens : nullptr);
    ObserverScope cast_scope(machine, options.cast_path.empty() ? nullptr : &cast);
    ObserverScope film_scope(machine, options.video_path.empty() ? nullptr : &film);
    ObserverScope picture_scope(machine, options.png_path.empty() ? nullptr : &picture);
    ObserverScope speaker_scope(machine, &speaker);
    ObserverScope live_scope(machine, live ? &*live : nullptr);
    ObserverScope until_scope(machine, until ? &*until : nullptr);
    pcsim::SetCurrentMachine(&machine);
    code = pcsim::RunProgram(machine, ProgramStart, &reason);
    pcsim::SetCurrentMachine(nullptr);
    speaker.Pump();
    if (screens) screens->WriteFinal();
  }
  if (live) live->Finish();
  if (reason != kCtrlCPairReason) audio.Drain(500);  // a Ctrl+C pair ends at once

  if (!trace.Close()) code = Fail("could not write all of the trace to " + options.trace_path, 1);
  if (!wav.Close()) code = Fail("could not write all of the sound to " + options.wav_path, 1);
  if (wav.full()) {
    const uint64_t seconds = wav.data_bytes() / 2 / kAudioSampleRateHz;
    Say("--wav=" + options.wav_path + ": the recording stopped after " + DurationText(seconds) +
        ", the longest a WAV file holds");
  }
  if (!cast.Close()) code = Fail("could not write all of the recording to " + options.cast_path, 1);
  if (!film.Close()) {
    code =
        Fail("could not write all of the film to " + options.video_path + ": " + film.error(), 1);
  }
  if (!picture.Close(error)) code = Fail(error, 1);
  if (screens && !screens->error().empty()) code = Fail(screens->error(), 1);
  if (!reason.empty()) Say(reason);
  return code;
}

}  // namespace host
