#include "frontend/linux/launcher/launcher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "frontend/linux/film/film_writer.h"
#include "frontend/linux/launcher/exit_code.h"
#include "frontend/linux/launcher/launcher_options.h"
#include "frontend/linux/launcher/launcher_usage.h"
#include "frontend/linux/launcher/machine_setup.h"
#include "frontend/linux/launcher/speed_word.h"
#include "frontend/linux/launcher/standard_input.h"
#include "frontend/linux/live/audio_output.h"
#include "frontend/linux/live/ctrl_c_pair.h"
#include "frontend/linux/live/live_front_end.h"
#include "frontend/linux/live/terminal_capability.h"
#include "frontend/linux/live/terminal_session.h"
#include "frontend/linux/recordings/cast_writer.h"
#include "frontend/linux/recordings/output_guard.h"
#include "frontend/linux/recordings/picture_writer.h"
#include "frontend/linux/recordings/screens_writer.h"
#include "frontend/linux/recordings/speaker_feed.h"
#include "frontend/linux/recordings/trace_writer.h"
#include "frontend/linux/recordings/wav_writer.h"
#include "machine/pcsim/clock.h"
#include "machine/pcsim/keyboard.h"
#include "machine/pcsim/machine.h"
#include "machine/pcsim/stream_file.h"
#include "program/entry/program.h"

namespace host {
namespace {

// Every message goes out with its control bytes escaped: whatever of an
// argument or a path it echoes cannot drive the terminal.
void Say(const std::string& message) {
  std::fprintf(stderr, "tickwave: %s\n", ShownArgument(message, std::string::npos).c_str());
}

int Fail(const std::string& message, ExitCode code) {
  Say(message);
  return Code(code);
}

// --help and --version: 0 once the text is out, 1 and a message when it
// could not be written (a full device, a closed pipe), never a silent 0.
int PrintToStandardOutput(const std::string& text) {
  errno = 0;
  const bool written =
      std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
  if (written) return Code(ExitCode::Ended);
  const std::string reason = errno != 0 ? std::strerror(errno) : "a write error";
  std::clearerr(stdout);
  return Fail("cannot write to standard output (" + reason + ")", ExitCode::HostFailure);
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
  bool WatchesPortWrites() const override { return false; }
  void OnIdle() override {
    if (machine_.clock().ticks_since_start() >= tick_) {
      machine_.EndRun(
          Code(ExitCode::UntilReached),
          "the run reached tick " + std::to_string(tick_) + " of --until and was ended there");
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

// --png-at and --fps shape a recording; given without it they would be
// lost without a word. A usage error's text, or empty.
std::string StrayRecordingOption(const LauncherOptions& options) {
  if (options.png_tick && options.png_path.empty()) {
    return "--png-at gives the tick of --png's picture; give --png=FILE too";
  }
  if (options.film_fps_given && options.video_path.empty()) {
    return "--fps gives the frame rate of --video's film; give --video=FILE too";
  }
  if (options.film_hold_s && options.video_path.empty()) {
    return "--hold gives how long --video's film holds its last screen; give --video=FILE too";
  }
  if (options.film_from_tick && options.video_path.empty()) {
    return "--video-from gives the tick --video's film starts at; give --video=FILE too";
  }
  if (options.picture_scale && options.video_path.empty() && options.png_path.empty()) {
    return "--scale gives the size of --video's film and --png's picture; give one of them too";
  }
  // A start or a picture after --until's tick would never come. Without
  // --until the run's end is known only when it comes (the program's own
  // end, a key missing): that is told after the run.
  if (options.until_tick && options.film_from_tick &&
      *options.film_from_tick > *options.until_tick) {
    return "--video-from=" + std::to_string(*options.film_from_tick) +
           " is after --until=" + std::to_string(*options.until_tick) +
           ": the run ends before the film would start (give a tick up to the run's end)";
  }
  if (options.until_tick && options.png_tick && *options.png_tick > *options.until_tick) {
    return "--png-at=" + std::to_string(*options.png_tick) +
           " is after --until=" + std::to_string(*options.until_tick) +
           ": the run ends before the picture's tick (give a tick up to the run's end)";
  }
  return "";
}

// A live run needs a terminal that can draw the screen: known before any
// recording is made. The refusal's text, or empty.
std::string UnfitTerminal(const LauncherOptions& options) {
  if (options.headless) return "";
  std::string error;
  if (!TerminalSession::Available(error)) return error;
  const char* term = std::getenv("TERM");
  if (!TerminalMovesCursor(term != nullptr ? term : "", TerminfoDirectories())) {
    return "this terminal (TERM=" + ShownArgument(term != nullptr ? term : "") +
           ") cannot move its cursor, which the screen needs; run in one that can"
           " (an xterm, say), or use --headless, with --screens=DIR to keep the"
           " screens";
  }
  return "";
}

FilmSettings FilmSettingsOf(const LauncherOptions& options) {
  FilmSettings settings;
  settings.fps = options.film_fps;
  settings.scale = options.picture_scale.value_or(1);
  settings.hold_s = options.film_hold_s.value_or(2);
  settings.from_clocks = options.film_from_tick.value_or(0) * pcsim::kClocksPerTick;
  return settings;
}

// Where each recording's output waits in the guard.
struct OutputIds {
  OutputGuard::Id trace;
  OutputGuard::Id wav;
  OutputGuard::Id cast;
  OutputGuard::Id screens;
  OutputGuard::Id video;
  OutputGuard::Id png;
};

OutputIds AddOutputs(OutputGuard& outputs, const LauncherOptions& options) {
  OutputIds ids;
  ids.trace = outputs.AddFile("--trace", options.trace_path, kTraceRecording);
  ids.wav = outputs.AddFile("--wav", options.wav_path, kWavRecording);
  ids.cast = outputs.AddFile("--cast", options.cast_path, kCastRecording);
  ids.screens = outputs.AddScreensDirectory(options.screens_dir);
  ids.video = outputs.AddFile("--video", options.video_path, kFilmRecording);
  ids.png = outputs.AddFile("--png", options.png_path, kPictureRecording);
  return ids;
}

void GiveKeys(pcsim::Machine& machine, const LauncherOptions& options) {
  machine.keyboard().Script(options.keys);
  machine.keyboard().set_host_input(!options.headless);
  if (options.keys_list.empty()) {
    machine.keyboard().set_out_of_keys_reason(
        "the program waits for a key and no --keys was given (--keys=LIST gives it keys)");
  }
}

// Every recording of a run, each writing to the output the guard opened
// for it (or to nothing).
struct Recorders {
  Recorders(pcsim::Machine& machine, const LauncherOptions& options)
      : cast(machine, options.adapter == pcsim::Adapter::Vga ? 30 : 25),
        film(machine, FilmSettingsOf(options)),
        picture(machine, options.png_tick, options.picture_scale.value_or(1)) {}

  TraceWriter trace;
  WavWriter wav;
  CastWriter cast;
  FilmWriter film;
  PictureWriter picture;
  std::optional<ScreensWriter> screens;
};

// Hands each recorder its output. On a failure the outputs made are
// removed and the exit code comes back.
std::optional<int> OpenRecorders(pcsim::Machine& machine, const LauncherOptions& options,
                                 OutputGuard& outputs, const OutputIds& ids, Recorders& rec) {
  if (std::FILE* file = outputs.TakeFile(ids.trace)) rec.trace.Open(file);
  if (std::FILE* file = outputs.TakeFile(ids.wav)) rec.wav.Open(file, kAudioSampleRateHz);
  if (std::FILE* file = outputs.TakeFile(ids.cast)) rec.cast.Open(file);
  if (std::FILE* file = outputs.TakeFile(ids.video)) {
    if (const Status opened = rec.film.Open(file); !opened) {
      outputs.RemoveCreated();
      return Fail(opened.error().message, ExitCode::HostFailure);
    }
  }
  if (std::FILE* file = outputs.TakeFile(ids.png)) rec.picture.Open(file, options.png_path);
  if (!options.screens_dir.empty()) {
    rec.screens.emplace(machine, options.screens_dir, outputs.TakeDirectory(ids.screens));
    if (const Status prepared = rec.screens->Prepare(); !prepared) {
      outputs.RemoveCreated();
      return Fail(prepared.error().message, ExitCode::BadCommandLine);
    }
  }
  return std::nullopt;
}

// The live run's sound and terminal. The sound opens while the run starts,
// so that looking for a device never delays the first screen; its notice,
// if any, comes after the run, on the normal screen.
std::optional<int> StartLive(pcsim::Machine& machine, const LauncherOptions& options,
                             OutputGuard& outputs, AudioOutput& audio, TerminalSession& terminal,
                             std::optional<LiveFrontEnd>& live) {
  if (options.headless) return std::nullopt;
  if (options.audio) audio.OpenInBackground(kAudioSampleRateHz);
  std::string error;
  if (!terminal.Open(error)) {
    outputs.RemoveCreated();
    return Fail(error, ExitCode::HostFailure);
  }
  live.emplace(machine, terminal);
  return std::nullopt;
}

// Runs the program with every observer the options ask for; the exit code,
// and in `reason` why the machine ended the run, if it did.
int RunObserved(pcsim::Machine& machine, const LauncherOptions& options, Recorders& rec,
                SpeakerFeed& speaker, std::optional<LiveFrontEnd>& live,
                std::optional<UntilTick>& until, std::string& reason) {
  ObserverScope trace_scope(machine, options.trace_path.empty() ? nullptr : &rec.trace);
  ObserverScope screens_scope(machine, rec.screens ? &*rec.screens : nullptr);
  ObserverScope cast_scope(machine, options.cast_path.empty() ? nullptr : &rec.cast);
  ObserverScope film_scope(machine, options.video_path.empty() ? nullptr : &rec.film);
  ObserverScope picture_scope(machine, options.png_path.empty() ? nullptr : &rec.picture);
  // A run that takes no sound keeps no speaker events and feeds nothing:
  // the click's many port writes then cost the least.
  const bool sound_taken = speaker.renders();
  machine.speaker().set_keeps_events(sound_taken);
  ObserverScope speaker_scope(machine, sound_taken ? &speaker : nullptr);
  ObserverScope live_scope(machine, live ? &*live : nullptr);
  ObserverScope until_scope(machine, until ? &*until : nullptr);
  const int code = pcsim::RunProgram(machine, ProgramStart, &reason);
  speaker.Pump();
  if (rec.screens) rec.screens->WriteFinal();
  return code;
}

// Gives the terminal back and lets the sound play out; a Ctrl+C pair ends
// at once. The notice of a run without sound, if any, to say last.
std::string FinishLive(std::optional<LiveFrontEnd>& live, AudioOutput& audio,
                       const std::string& reason) {
  if (live) live->Finish();
  std::string audio_notice = audio.FinishOpening();
  if (reason != kCtrlCPairReason) audio.Drain(500);
  return audio_notice;
}

// Finishes every recording; a write that failed makes the exit code 1.
int CloseRecorders(const LauncherOptions& options, Recorders& rec, int code) {
  if (!rec.trace.Close()) {
    code = Fail("could not write all of the trace to " + ShownArgument(options.trace_path),
                ExitCode::HostFailure);
  }
  if (!rec.wav.Close()) {
    code = Fail("could not write all of the sound to " + ShownArgument(options.wav_path),
                ExitCode::HostFailure);
  }
  if (rec.wav.full()) {
    const uint64_t seconds = rec.wav.data_bytes() / 2 / kAudioSampleRateHz;
    Say("--wav=" + ShownArgument(options.wav_path) + ": the recording stopped after " +
        DurationText(seconds) + ", the longest a WAV file holds");
  }
  if (!rec.cast.Close()) {
    code = Fail("could not write all of the recording to " + ShownArgument(options.cast_path),
                ExitCode::HostFailure);
  }
  if (const Status closed = rec.film.Close(); !closed)
    code = Fail(closed.error().message, ExitCode::HostFailure);
  if (const Status closed = rec.picture.Close(); !closed)
    code = Fail(closed.error().message, ExitCode::HostFailure);
  if (rec.screens && !rec.screens->status())
    code = Fail(rec.screens->status().error().message, ExitCode::HostFailure);
  return code;
}

// The messages after the run: why the machine ended it, and for a failed
// open of FILE the host's reason. The program says only "Error accessing
// specified file!"; the host knows the name and the reason, as cat would
// tell them.
void ReportRunEnd(const LauncherOptions& options, const std::string& file_host_path, int code,
                  const std::string& reason) {
  if (!reason.empty()) Say(reason);
  if (code == Code(ExitCode::OpenFailed) && reason.empty() && !options.program_arguments.empty()) {
    Say(options.program_arguments.front() + ": " + HostReasonForFailedOpen(file_host_path));
  }
}

}  // namespace

int RunLauncher(const std::vector<std::string>& arguments) {
  const std::string cwd = WorkingDirectory();
  ParseResult parsed = ParseLauncherArguments(arguments, cwd);
  if (!parsed.options) return Fail(parsed.error, ExitCode::BadCommandLine);
  LauncherOptions& options = *parsed.options;
  if (options.show_usage) return PrintToStandardOutput(LauncherUsage());
  if (options.show_version) {
    return PrintToStandardOutput(std::string("tickwave ") + LauncherVersion() + "\n");
  }
  // `fortune | tickwave`: without FILE, a pipe in is what to type.
  if (options.program_arguments.empty() && !options.tail_override && StandardInputIsRedirected()) {
    options.program_arguments.push_back(kStandardInputWord);
  }
  if (const std::string stray = StrayRecordingOption(options); !stray.empty()) {
    return Fail(stray, ExitCode::BadCommandLine);
  }
  Result<MachineSetup> made = MakeMachineSettings(options, cwd);
  if (!made) return Fail(made.error().message, ExitCode::BadCommandLine);
  MachineSetup& setup = *made;
  if (const std::string unfit = UnfitTerminal(options); !unfit.empty())
    return Fail(unfit, ExitCode::HostFailure);

  pcsim::Machine machine(setup.settings);
  GiveKeys(machine, options);
  Recorders rec(machine, options);
  // What can fail before the run is done before any output is made: the
  // film module is loaded and its encoders started.
  if (!options.video_path.empty()) {
    if (const Status prepared = rec.film.Prepare(options.video_path, kAudioSampleRateHz);
        !prepared) {
      return Fail(prepared.error().message, ExitCode::HostFailure);
    }
  }

  // The recordings, before anything runs: every check of every one of
  // them first (a bad path is a usage error, and one that would replace
  // what is not a recording of its own is refused), and only then are
  // they created or emptied, all or none.
  OutputGuard outputs;
  const OutputIds output_ids = AddOutputs(outputs, options);
  if (const Status checked = outputs.Check(setup.file_host_path); !checked) {
    return Fail(checked.error().message, ExitCode::BadCommandLine);
  }
  if (const Status opened = outputs.Open(); !opened)
    return Fail(opened.error().message, ExitCode::BadCommandLine);
  if (auto failed = OpenRecorders(machine, options, outputs, output_ids, rec)) return *failed;

  AudioOutput audio;
  TerminalSession terminal;
  std::optional<LiveFrontEnd> live;
  if (auto failed = StartLive(machine, options, outputs, audio, terminal, live)) return *failed;
  SpeakerFeed speaker(machine, &rec.wav, &audio, &rec.film);
  std::optional<UntilTick> until;
  if (options.until_tick) until.emplace(machine, *options.until_tick);

  std::string reason;
  int code = RunObserved(machine, options, rec, speaker, live, until, reason);
  const std::string audio_notice = FinishLive(live, audio, reason);

  code = CloseRecorders(options, rec, code);
  outputs.RemoveEmptyFiles();
  ReportRunEnd(options, setup.file_host_path, code, reason);
  // What the launcher passed on that the program took for no speed, and
  // then that the run had no sound: after the run's own messages.
  if (const std::string note = SpeedWordNote(options.program_arguments); !note.empty()) Say(note);
  if (const auto& stream = machine.settings().stream_file; stream && stream->cut_short()) {
    Say("standard input ran on past 4 GiB, the most a DOS seek reaches; it was typed up to there");
  }
  if (!audio_notice.empty()) Say(audio_notice);
  return code;
}

}  // namespace host
