#include "host/launcher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
#include "viewer/viewer.h"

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

// --help and --version: 0 once the text is out, 1 and a message when it
// could not be written (a full device, a closed pipe), never a silent 0.
int PrintToStandardOutput(const std::string& text) {
  errno = 0;
  const bool written =
      std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
  if (written) return 0;
  const std::string reason = errno != 0 ? std::strerror(errno) : "a write error";
  std::clearerr(stdout);
  return Fail("cannot write to standard output (" + reason + ")", 1);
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

// Why the program could not open FILE, in the host's words: what the host
// answers for the file the program looked for. It is asked by name and
// never opened: the name may have been swapped since it was checked, and
// an open alone acts on a FIFO or a device.
std::string HostReasonForFailedOpen(const std::string& host_path) {
  if (host_path.empty()) return "no drive of the simulated PC holds it";
  struct stat info {};
  if (stat(host_path.c_str(), &info) != 0 ||
      faccessat(AT_FDCWD, host_path.c_str(), R_OK, AT_EACCESS) != 0) {
    return std::strerror(errno);
  }
  // A directory that may be entered but not listed (mode 0711) hides the
  // short names of what it holds: a long name there has none that plain
  // DOS could use.
  std::string dir = host_path;
  for (size_t slash = dir.rfind('/'); slash != std::string::npos && slash > 0;
       slash = dir.rfind('/')) {
    dir.resize(slash);
    if (faccessat(AT_FDCWD, dir.c_str(), R_OK, AT_EACCESS) != 0 && errno == EACCES) {
      return "the program could not open it: " + dir +
             " cannot be listed, so the simulated DOS knows no short name of what it holds";
    }
  }
  return "the program could not open it";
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
  if (options.show_usage) return PrintToStandardOutput(LauncherUsage());
  if (options.show_version) {
    return PrintToStandardOutput(std::string("tickwave ") + LauncherVersion() + "\n");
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

  // A live run needs a terminal that can draw the screen: known before
  // any recording is made.
  if (!options.headless) {
    std::string error;
    if (!TerminalSession::Available(error)) return Fail(error, 1);
    const char* term = std::getenv("TERM");
    if (!TerminalMovesCursor(term != nullptr ? term : "", TerminfoDirectories())) {
      return Fail("this terminal (TERM=" + ShownArgument(term != nullptr ? term : "") +
                      ") cannot move its cursor, which the screen needs; run in one that can"
                      " (an xterm, say), or use --headless, with --screens=DIR to keep the"
                      " screens",
                  1);
    }
  }

  // The recordings, before anything runs: every check of every one of
  // them first (a bad path is a usage error, and one that would replace
  // what is not a recording of its own is refused), and only then are
  // they created or emptied, all or none.
  OutputGuard outputs;
  const OutputGuard::Id trace_output =
      outputs.AddFile("--trace", options.trace_path, kTraceRecording);
  const OutputGuard::Id wav_output = outputs.AddFile("--wav", options.wav_path, kWavRecording);
  const OutputGuard::Id cast_output = outputs.AddFile("--cast", options.cast_path, kCastRecording);
  const OutputGuard::Id screens_output = outputs.AddScreensDirectory(options.screens_dir);
  const OutputGuard::Id video_output =
      outputs.AddFile("--video", options.video_path, kFilmRecording);
  const OutputGuard::Id png_output = outputs.AddFile("--png", options.png_path, kPictureRecording);
  if (const std::string unsafe = outputs.Check(setup.file_host_path); !unsafe.empty()) {
    return Fail(unsafe, kUsageError);
  }
  if (const std::string error = outputs.Open(); !error.empty()) return Fail(error, kUsageError);

  TraceWriter trace;
  if (std::FILE* file = outputs.TakeFile(trace_output)) trace.Open(file);
  WavWriter wav;
  if (std::FILE* file = outputs.TakeFile(wav_output)) wav.Open(file, kAudioSampleRateHz);

  pcsim::Machine machine(*setup.settings);
  machine.keyboard().Script(options.keys);
  machine.keyboard().set_host_input(!options.headless);
  if (options.keys_list.empty()) {
    machine.keyboard().set_out_of_keys_reason(
        "the program waits for a key and no --keys was given (--keys=LIST gives it keys)");
  }

  CastWriter cast(machine, options.adapter == pcsim::Adapter::Vga ? 30 : 25);
  if (std::FILE* file = outputs.TakeFile(cast_output)) cast.Open(file);

  std::string error;
  FilmWriter film(machine, options.film_fps);
  if (std::FILE* file = outputs.TakeFile(video_output);
      file != nullptr && !film.Open(file, options.video_path, kAudioSampleRateHz, error)) {
    outputs.RemoveCreated();
    return Fail(error, 1);
  }
  PictureWriter picture(machine, options.png_tick);
  if (std::FILE* file = outputs.TakeFile(png_output)) picture.Open(file, options.png_path);

  std::optional<ScreensWriter> screens;
  if (!options.screens_dir.empty()) {
    screens.emplace(machine, options.screens_dir, outputs.TakeDirectory(screens_output));
    if (!screens->Prepare(error)) {
      outputs.RemoveCreated();
      return Fail(error, kUsageError);
    }
  }

  AudioOutput audio;
  TerminalSession terminal;
  std::optional<LiveFrontEnd> live;
  if (!options.headless) {
    // The sound opens while the run starts, so that looking for a device
    // never delays the first screen; its notice, if any, comes after the
    // run, on the normal screen.
    if (options.audio) audio.OpenInBackground(kAudioSampleRateHz);
    if (!terminal.Open(error)) {
      outputs.RemoveCreated();
      return Fail(error, 1);
    }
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
  const std::string audio_notice = audio.FinishOpening();
  if (!audio_notice.empty()) Say(audio_notice);
  if (reason != kCtrlCPairReason) audio.Drain(500);  // a Ctrl+C pair ends at once

  if (!trace.Close()) {
    code = Fail("could not write all of the trace to " + ShownArgument(options.trace_path), 1);
  }
  if (!wav.Close()) {
    code = Fail("could not write all of the sound to " + ShownArgument(options.wav_path), 1);
  }
  if (wav.full()) {
    const uint64_t seconds = wav.data_bytes() / 2 / kAudioSampleRateHz;
    Say("--wav=" + ShownArgument(options.wav_path) + ": the recording stopped after " +
        DurationText(seconds) + ", the longest a WAV file holds");
  }
  if (!cast.Close()) {
    code = Fail("could not write all of the recording to " + ShownArgument(options.cast_path), 1);
  }
  if (!film.Close()) {
    code = Fail("could not write all of the film to " + ShownArgument(options.video_path) + ": " +
                    film.error(),
                1);
  }
  if (!picture.Close(error)) code = Fail(error, 1);
  if (screens && !screens->error().empty()) code = Fail(screens->error(), 1);
  if (!reason.empty()) Say(reason);
  // The program says only "Error accessing specified file!"; the host
  // knows the name and the reason, as cat would tell them.
  if (code == kOpenFailedExitCode && reason.empty() && !options.program_arguments.empty()) {
    Say(options.program_arguments.front() + ": " + HostReasonForFailedOpen(setup.file_host_path));
  }
  return code;
}

}  // namespace host
