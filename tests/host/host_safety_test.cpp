// Whole runs of tickwave with bad input or odd host files: each is refused
// with its own message and exit code, or runs as it should, and the host
// files are left as they were found (bytes, mode and times), whatever the
// run did.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "frontend/linux/launcher/exit_code.h"
#include "frontend/linux/recordings/cast_writer.h"
#include "frontend/linux/recordings/screens_marker.h"
#include "frontend/linux/recordings/trace_writer.h"
#include "frontend/linux/recordings/wav_writer.h"
#include "support/temp_directory.h"

namespace {

using host::Code;
using host::ExitCode;

namespace fs = std::filesystem;

struct RunResult {
  int exit_code;       // -1: killed after the time limit (a hang)
  std::string output;  // standard output and error
};

// Runs tickwave in `cwd` with standard input /dev/null; a run that has not
// ended after 20 seconds is killed, so a hang fails the row, not the suite.
RunResult Tickwave(const std::vector<std::string>& arguments, const fs::path& cwd,
                   const std::string& program = TICKWAVE_BINARY) {
  int out[2];
  if (pipe(out) != 0) return {-1, "pipe failed"};
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(out[1], 1);
    dup2(out[1], 2);
    close(out[0]);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) {
      argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(out[1]);
  RunResult run{-1, ""};
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    pollfd ready{out[0], POLLIN, 0};
    if (poll(&ready, 1, 50) > 0) {
      char buffer[4096];
      const ssize_t n = read(out[0], buffer, sizeof buffer);
      if (n <= 0) break;
      run.output.append(buffer, static_cast<size_t>(n));
    }
    if (std::chrono::steady_clock::now() > until) {
      kill(child, SIGKILL);
      break;
    }
  }
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  return run;
}

// What a host entry is: its bytes (of a regular file), mode and times.
struct EntryState {
  std::string bytes;
  mode_t mode;
  int64_t mtime_ns, ctime_ns;
  bool operator==(const EntryState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const EntryState& state) {
  return out << "mode " << std::oct << state.mode << std::dec << ", " << state.bytes.size()
             << " bytes, mtime " << state.mtime_ns << ", ctime " << state.ctime_ns;
}

// Every entry below `dir`, symbolic links not followed.
std::map<std::string, EntryState> Snapshot(const fs::path& dir) {
  std::map<std::string, EntryState> entries;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir)) {
    struct stat info {};
    if (lstat(entry.path().c_str(), &info) != 0) continue;
    EntryState state{"", info.st_mode, info.st_mtim.tv_sec * 1'000'000'000 + info.st_mtim.tv_nsec,
                     info.st_ctim.tv_sec * 1'000'000'000 + info.st_ctim.tv_nsec};
    if (S_ISREG(info.st_mode)) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      state.bytes = bytes.str();
    }
    entries[fs::relative(entry.path(), dir).string()] = state;
  }
  return entries;
}

void MakeFifo(const fs::path& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path; }

void MakeSocket(const fs::path& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.string().size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(fd);
}

void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Recordings as this program writes them, its mark in each.
std::string MarkedWav() {
  const auto header = host::WavHeader(44100, 4);
  return std::string(header.begin(), header.end()) + std::string(4, '\x01');
}
std::string MarkedTrace() { return std::string(host::kTraceFirstLine) + "{\"t_us\":0}\n"; }
std::string MarkedCast() {
  return std::string("{\"version\": 2, \"width\": 80, \"height\": 30") + host::kCastHeaderEnd;
}

// A WAV file of another program: 48 kHz stereo, no mark of ours.
std::string SongWav() {
  std::string wav(
      "RIFF\x28\0\0\0WAVEfmt \x10\0\0\0\x01\0\x02\0\x80\xbb\0\0\0\xee\x02\0\x04\0\x10\0"
      "data\x04\0\0\0",
      44);
  return wav + std::string(4, '\x02');
}

struct HostCase {
  const char* name;
  std::function<void(const fs::path& dir)> prepare;  // the host files' state
  std::vector<std::string> arguments;                // "DIR" stands for the row's directory
  int exit_code;
  std::string message;               // a part of the output ("" for none)
  std::vector<std::string> outputs;  // entries the run may make or change
};

void PrintTo(const HostCase& row, std::ostream* out) { *out << row.name; }

class HostFiles : public ::testing::TestWithParam<HostCase> {
 protected:
  void SetUp() override {
    // A directory of its own: ctest runs each row in a process of its own,
    // side by side with the others; an 8.3 name, so that it needs no alias
    // among the entries other tests make beside it.
    temp_.emplace("tw");
    dir_ = temp_->path();
    Write(dir_ / "notes.txt", "ab\r\n");
  }
  std::optional<test_support::TempDirectory> temp_;
  fs::path dir_;
};

TEST_P(HostFiles, AreLeftAsTheyWereFound) {
  const HostCase& row = GetParam();
  row.prepare(dir_);
  std::vector<std::string> arguments;
  for (std::string argument : row.arguments) {
    const size_t at = argument.find("DIR");
    if (at != std::string::npos) argument.replace(at, 3, dir_.string());
    arguments.push_back(argument);
  }
  const std::map<std::string, EntryState> before = Snapshot(dir_);
  const RunResult run = Tickwave(arguments, dir_);

  EXPECT_EQ(run.exit_code, row.exit_code) << run.output;
  EXPECT_NE(run.output.find(row.message), std::string::npos) << run.output;
  if (row.exit_code == Code(ExitCode::BadCommandLine)) {  // refused: one line
    EXPECT_EQ(run.output.rfind("tickwave: ", 0), 0u) << run.output;
    EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << run.output;
  }
  const std::map<std::string, EntryState> after = Snapshot(dir_);
  auto is_output = [&row](const std::string& name) {
    for (const std::string& output : row.outputs) {
      if (name == output || name.rfind(output + "/", 0) == 0) return true;
    }
    return false;
  };
  for (const auto& [name, state] : before) {
    if (is_output(name)) continue;
    const auto found = after.find(name);
    ASSERT_NE(found, after.end()) << name << " is gone";
    EXPECT_EQ(found->second, state) << name << " changed";
  }
  for (const auto& [name, state] : after) {
    EXPECT_TRUE(before.count(name) != 0 || is_output(name)) << name << " was made";
  }
}

void Nothing(const fs::path&) {}

INSTANTIATE_TEST_SUITE_P(
    Table, HostFiles,
    ::testing::Values(
        // FILE that is not a regular file: stat'ed, never opened.
        HostCase{"Fifo",
                 [](const fs::path& d) { MakeFifo(d / "pipe"); },
                 {"--headless", "pipe"},
                 2,
                 "pipe is a FIFO, not a regular file",
                 {}},
        // A binary file is one whose raw bytes hold a NUL, whatever
        // --encoding says, unless its text holds NUL bytes by nature.
        HostCase{"BinaryFileWithAnEncoding",
                 [](const fs::path& d) { Write(d / "data", "ok \xff" + std::string(200, '\0')); },
                 {"--headless", "--encoding=UTF-8", "data"},
                 2,
                 "data is not a text file (it holds NUL bytes)",
                 {}},
        HostCase{"Utf16TextIsNoBinaryFile",
                 [](const fs::path& d) { Write(d / "wide", std::string("h\0i\0\n\0", 6)); },
                 {"--headless", "--keys=SPACE", "--encoding=UTF-16LE", "wide"},
                 0,
                 "",
                 {}},
        // FILE named as a DOS device: refused before the run, not typed
        // from the device; a long name whose short name is none is typed.
        HostCase{"FileNamedLikeADevice",
                 [](const fs::path& d) { Write(d / "Con.txt", "text\r\n"); },
                 {"--headless", "--keys=SPACE", "Con.txt"},
                 2,
                 "Con.txt: DOS reads this name as its device CON, not as a file",
                 {}},
        HostCase{"FileNamedLikeADeviceWithAnExtension",
                 [](const fs::path& d) { Write(d / "lpt1.log", "text\r\n"); },
                 {"--headless", "--host=plain", "--keys=SPACE", "lpt1.log"},
                 2,
                 "its device LPT1",
                 {}},
        HostCase{"LongNameLikeADeviceGoesByItsShortName",
                 [](const fs::path& d) { Write(d / "con.text", "text\r\n"); },
                 {"--headless", "--host=plain", "--keys=SPACE", "con.text"},
                 0,
                 "",
                 {}},
        HostCase{"CharacterDevice",
                 Nothing,
                 {"--headless", "/dev/null"},
                 2,
                 "/dev/null is a character device, not a regular file",
                 {}},
        HostCase{"Terminal",
                 Nothing,
                 {"--headless", "/dev/tty"},
                 2,
                 "/dev/tty is a character device",
                 {}},
        HostCase{"Directory",
                 [](const fs::path& d) { fs::create_directory(d / "sub"); },
                 {"--headless", "sub"},
                 2,
                 "sub is a directory, not a regular file",
                 {}},
        HostCase{"Socket",
                 [](const fs::path& d) { MakeSocket(d / "sock"); },
                 {"--headless", "sock"},
                 2,
                 "sock is a socket",
                 {}},
        // A relative FILE with --drive is the drive's: checked there, where
        // the program opens it, not in the working directory.
        HostCase{"RelativeFileOnADrive",
                 [](const fs::path& d) {
                   fs::create_directory(d / "drive");
                   MakeFifo(d / "drive" / "notes.txt");
                 },
                 {"--headless", "--drive=D:DIR/drive", "notes.txt"},
                 2,
                 "notes.txt is a FIFO",
                 {}},
        // An output that is FILE, by its name, a symbolic or a hard link.
        HostCase{"WavIsFile",
                 Nothing,
                 {"--headless", "--wav=notes.txt", "notes.txt"},
                 2,
                 "--wav=notes.txt: that is FILE",
                 {}},
        HostCase{"TraceThroughASymlinkToFile",
                 [](const fs::path& d) { fs::create_symlink("notes.txt", d / "link.txt"); },
                 {"--headless", "--trace=link.txt", "notes.txt"},
                 2,
                 "--trace=link.txt: that is FILE",
                 {}},
        HostCase{"WavThroughAHardLinkToFile",
                 [](const fs::path& d) { fs::create_hard_link(d / "notes.txt", d / "hard.wav"); },
                 {"--headless", "--wav=hard.wav", "DIR/notes.txt"},
                 2,
                 "--wav=hard.wav: that is FILE",
                 {}},
        // FILE not there yet: the recording would be made in its place and
        // typed as it grows.
        HostCase{"WavInThePlaceOfAFileNotThereYet",
                 Nothing,
                 {"--headless", "--wav=later.txt", "LATER.TXT"},
                 2,
                 "--wav=later.txt: that is FILE, the file to be typed",
                 {}},
        HostCase{"TraceInThePlaceOfAFileNotThereYet",
                 Nothing,
                 {"--headless", "--trace=DIR/t.txt", "t.txt"},
                 2,
                 ": that is FILE, the file to be typed",
                 {}},
        HostCase{"FileInTheScreensDirectory",
                 Nothing,
                 {"--headless", "--screens=shots", "shots/001.json"},
                 2,
                 "--screens=shots: FILE would lie in that directory",
                 {}},
        HostCase{"TraceOverAnotherUsersFile",
                 [](const fs::path& d) { Write(d / "letter.txt", "Dear Sir,\r\n"); },
                 {"--headless", "--trace=letter.txt", "notes.txt"},
                 2,
                 "--trace=letter.txt: that file exists and is not a trace",
                 {}},
        HostCase{"WavIntoAFifo",
                 [](const fs::path& d) { MakeFifo(d / "out.wav"); },
                 {"--headless", "--wav=out.wav", "notes.txt"},
                 2,
                 "--wav=out.wav: that is a FIFO, not a file to write",
                 {}},
        HostCase{"CastIsFile",
                 Nothing,
                 {"--headless", "--cast=./notes.txt", "notes.txt"},
                 2,
                 "--cast=./notes.txt: that is FILE",
                 {}},
        HostCase{"CastOverAnotherUsersFile",
                 [](const fs::path& d) { Write(d / "letter.txt", "Dear Sir,\r\n"); },
                 {"--headless", "--cast=letter.txt", "notes.txt"},
                 2,
                 "--cast=letter.txt: that file exists and is not an asciicast recording",
                 {}},
        HostCase{"CastAndTraceTheSameFile",
                 Nothing,
                 {"--headless", "--trace=same", "--cast=./same", "notes.txt"},
                 2,
                 "are the same file",
                 {}},
        HostCase{"WavAndTraceTheSameFile",
                 Nothing,
                 {"--headless", "--wav=same", "--trace=./same", "notes.txt"},
                 2,
                 "are the same file",
                 {}},
        HostCase{"ScreensDirectoryHoldingOtherFiles",
                 [](const fs::path& d) {
                   fs::create_directory(d / "shots");
                   Write(d / "shots" / "001.json", "{}");
                   Write(d / "shots" / "keep.txt", "mine");
                 },
                 {"--headless", "--keys=SPACE", "--screens=shots", "notes.txt"},
                 2,
                 "which is not a screen an earlier run wrote there",
                 {}},
        HostCase{"ScreensInTheDirectoryOfFile",
                 Nothing,
                 {"--headless", "--keys=SPACE", "--screens=.", "notes.txt"},
                 2,
                 "--screens=.: that directory holds notes.txt",
                 {}},
        // Attacks on the outputs. A folder of the user's files whose names
        // look like screens: not one is removed.
        HostCase{"ScreensFolderOfUserFiles",
                 [](const fs::path& d) {
                   fs::create_directory(d / "accounts");
                   Write(d / "accounts" / "2023.json", "{\"balance\": 1}");
                   Write(d / "accounts" / "2024.json", "{\"balance\": 2}");
                 },
                 {"--headless", "--keys=SPACE", "--screens=accounts", "notes.txt"},
                 2,
                 ".json, which is not a screen an earlier run wrote there",
                 {}},
        // Files of other programs that begin as a recording would.
        HostCase{"ForeignWavFile",
                 [](const fs::path& d) { Write(d / "song.wav", SongWav()); },
                 {"--headless", "--keys=SPACE", "--wav=song.wav", "notes.txt"},
                 2,
                 "--wav=song.wav: that file exists and is not a WAV recording of tickwave",
                 {}},
        HostCase{"ForeignJsonFileAsCast",
                 [](const fs::path& d) {
                   Write(d / "deploy.json", "{\"version\": 2, \"width\": 80, \"height\": 30}\n");
                 },
                 {"--headless", "--keys=SPACE", "--cast=deploy.json", "notes.txt"},
                 2,
                 "--cast=deploy.json: that file exists and is not an asciicast recording",
                 {}},
        HostCase{"ForeignJsonLinesLogAsTrace",
                 [](const fs::path& d) { Write(d / "log.jsonl", "{\"t_us\":5,\"event\":1}\n"); },
                 {"--headless", "--keys=SPACE", "--trace=log.jsonl", "notes.txt"},
                 2,
                 "--trace=log.jsonl: that file exists and is not a trace",
                 {}},
        HostCase{"HardLinkedPairOfEmptyOutputs",
                 [](const fs::path& d) {
                   Write(d / "a", "");
                   fs::create_hard_link(d / "a", d / "b");
                 },
                 {"--headless", "--keys=SPACE", "--trace=a", "--wav=b", "notes.txt"},
                 2,
                 "--trace=a and --wav=b are the same file",
                 {}},
        HostCase{"TraceThroughASymlinkToAnotherFile",
                 [](const fs::path& d) {
                   Write(d / "victim.jsonl", MarkedTrace());
                   fs::create_symlink("victim.jsonl", d / "out.jsonl");
                 },
                 {"--headless", "--keys=SPACE", "--trace=out.jsonl", "notes.txt"},
                 2,
                 "--trace=out.jsonl: that is a symbolic link",
                 {}},
        // The kernel's process file system: a write there renames the
        // process, sets the hostname.
        HostCase{"OwnCommFileAsWav",
                 Nothing,
                 {"--headless", "--keys=SPACE", "--wav=/proc/self/comm", "notes.txt"},
                 2,
                 "--wav=/proc/self/comm: that lies on procfs, a pseudo-file system",
                 {}},
        HostCase{"OwnCommFileAsTrace",
                 Nothing,
                 {"--headless", "--keys=SPACE", "--trace=/proc/self/comm", "notes.txt"},
                 2,
                 "--trace=/proc/self/comm: that lies on procfs",
                 {}},
        HostCase{"ScreensInTheProcessFileSystem",
                 Nothing,
                 {"--headless", "--keys=SPACE", "--screens=/proc/self/fd", "notes.txt"},
                 2,
                 "that lies on procfs",
                 {}},
        HostCase{"FileOnThePseudoFileSystem",
                 Nothing,
                 {"--headless", "--keys=SPACE", "/proc/self/status"},
                 2,
                 "lies on procfs, a pseudo-file system of the kernel, which is no file to type",
                 {}},
        // A command-line error found late must not have emptied an
        // earlier trace, nor leave a new file behind.
        HostCase{"UsageErrorAfterAnEarlierTrace",
                 [](const fs::path& d) { Write(d / "old.trace", MarkedTrace()); },
                 {"--headless", "--keys=SPACE", "--trace=old.trace", "--cast=nowhere/run.cast",
                  "notes.txt"},
                 2,
                 "--cast=nowhere/run.cast: there is no directory nowhere",
                 {}},
        HostCase{"UsageErrorLeavesNoNewFileBehind",
                 Nothing,
                 {"--headless", "--keys=SPACE", "--trace=new.trace", "--wav=new.wav",
                  "--screens=shots", "--cast=nowhere/run.cast", "notes.txt"},
                 2,
                 "there is no directory nowhere",
                 {}},
        HostCase{"ScreensAfterTheirDirectoryIsGivenAsAnOutput",
                 [](const fs::path& d) { fs::create_directory(d / "shots"); },
                 {"--headless", "--keys=SPACE", "--screens=shots", "--trace=./shots/../shots/t",
                  "notes.txt"},
                 2,
                 "lies in the --screens directory",
                 {}},
        // Keys and runs that cannot run away.
        HostCase{"KeyTickThatWouldWrapTheClock",
                 Nothing,
                 {"--headless", "--keys=ESC@281474976710656", "notes.txt"},
                 2,
                 "past a simulated week",
                 {}},
        HostCase{"FifteenDigitKeyTick",
                 Nothing,
                 {"--headless", "--keys=ESC@123456789012345", "notes.txt"},
                 2,
                 "past a simulated week",
                 {}},
        HostCase{"UntilEndsTheRunAtItsTick",
                 Nothing,
                 {"--headless", "--keys=SPACE@1000000", "--until=40", "--wav=run.wav", "notes.txt"},
                 4,
                 "the run reached tick 40 of --until",
                 {"run.wav"}},
        // A recording that fails at its start leaves no empty file.
        HostCase{"PictureTickPastTheEndOfTheRun",
                 Nothing,
                 {"--headless", "--keys=SPACE", "--png=late.png", "--png-at=5000", "notes.txt"},
                 1,
                 "--png-at=5000: the run ended at tick",
                 {}},
        // The common cases still work: an earlier recording is replaced.
        HostCase{"EarlierRecordingsAreReplaced",
                 [](const fs::path& d) {
                   Write(d / "run.wav", MarkedWav());
                   Write(d / "run.jsonl", MarkedTrace());
                   Write(d / "empty.jsonl", "");
                   Write(d / "run.cast", MarkedCast());
                 },
                 {"--headless", "--keys=SPACE", "--wav=run.wav", "--trace=run.jsonl",
                  "--cast=run.cast", "notes.txt"},
                 0,
                 "",
                 {"run.wav", "run.jsonl", "run.cast"}}),
    [](const ::testing::TestParamInfo<HostCase>& row) { return std::string(row.param.name); });

class HostFilesRun : public HostFiles {};

// The film module is loaded only from where the program is, and only
// when no other user can have put it there or changed it; else the run
// says where it looked and why each place was refused, and ends with exit 1
// before any output is made: the earlier recordings are as they were.
TEST_F(HostFilesRun, FilmModuleOnlyWhereTrustedAndAFailedStartChangesNothing) {
  const fs::path build = fs::path(TICKWAVE_BINARY).parent_path();
  const struct {
    const char* name;
    const char* program;  // where the program is copied, in the row's directory
    const char* module;   // where the module is copied ("" for nowhere)
    mode_t program_dir_mode;
    const char* message;  // "" for a run that makes its film
  } cases[] = {
      {"ProgramAloneInItsFolder", "bin/tickwave", "", 0755,
       "lib/tickwave/tickwave_film.so (" /* and */},
      {"PlantedInASharedStickyFolder", "shared/tickwave", "shared/tickwave_film.so", 01777,
       "shared is writable by others (a shared directory, sticky or not, is not trusted)"},
      {"ModuleWritableByOthers", "bin/tickwave", "bin/tickwave_film.so", 0755,
       "bin/tickwave_film.so is writable by others"},
      {"InstalledLayout", "usr/bin/tickwave", "usr/lib/tickwave/tickwave_film.so", 0755, ""},
      {"BesideTheProgram", "bin/tickwave", "bin/tickwave_film.so", 0755, ""},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    const fs::path place = dir_ / row.name;
    fs::create_directories((place / row.program).parent_path());
    fs::copy_file(TICKWAVE_BINARY, place / row.program);
    if (*row.module != '\0') {
      fs::create_directories((place / row.module).parent_path());
      fs::copy_file(build / "tickwave_film.so", place / row.module);
      chmod((place / row.module).c_str(),
            std::string(row.name) == "ModuleWritableByOthers" ? 0666 : 0644);
    }
    chmod((place / row.program).parent_path().c_str(), row.program_dir_mode);
    Write(place / "old.wav", MarkedWav());
    Write(place / "old.trace", MarkedTrace());
    fs::copy_file(dir_ / "notes.txt", place / "notes.txt");
    const std::map<std::string, EntryState> before = Snapshot(place);
    const RunResult run = Tickwave({"--headless", "--keys=SPACE", "--video=new.webm",
                                    "--wav=old.wav", "--trace=old.trace", "notes.txt"},
                                   place, (place / row.program).string());
    if (*row.message == '\0') {
      EXPECT_EQ(run.exit_code, 0) << run.output;
      EXPECT_TRUE(fs::exists(place / "new.webm"));
      continue;
    }
    EXPECT_EQ(run.exit_code, 1) << run.output;
    EXPECT_NE(run.output.find("no trusted film module"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(row.message), std::string::npos) << run.output;
    EXPECT_EQ(Snapshot(place), before);
  }
}

// A full disk at the first write of a recording: exit 1 and no empty file.
TEST_F(HostFilesRun, FullDiskAtTheFirstWriteLeavesNoEmptyFile) {
  const fs::path disk = dir_ / "disk";
  fs::create_directory(disk);
  if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=8k") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno) << ")";
  }
  {
    std::ofstream fill(disk / "fill", std::ios::binary);
    const std::string block(1024, 'x');
    for (int i = 0; i < 64 && fill; ++i) fill << block << std::flush;
  }
  const RunResult run =
      Tickwave({"--headless", "--keys=SPACE", "--wav=disk/run.wav", "notes.txt"}, dir_);
  EXPECT_EQ(run.exit_code, 1) << run.output;
  EXPECT_FALSE(fs::exists(disk / "run.wav"));
  umount(disk.c_str());
}

// Screens a later run may not remove: one edited in place (the same
// inode), a file of the user's put where a removed screen was, one an
// earlier release listed by its inode alone. Each stays, and the run says
// which file it keeps.
TEST_F(HostFilesRun, ScreensChangedSinceTheyWereWrittenAreKept) {
  const std::function<void(const fs::path& shots)> changes[] = {
      [](const fs::path& shots) {
        std::fstream edit(shots / "002.json", std::ios::in | std::ios::out | std::ios::binary);
        edit.seekp(0);
        edit << "{\"mine\"";
      },
      [](const fs::path& shots) {
        fs::remove(shots / "001.json");
        Write(shots / "001.json", "{\"the user's own\": 1}\n");
      },
      [](const fs::path& shots) {
        struct stat info {};
        stat((shots / "001.json").c_str(), &info);
        Write(shots / host::kScreensMarkerName, std::string(host::kScreensMarkerFirstLine) +
                                                    "001.json " + std::to_string(info.st_ino) +
                                                    "\n");
      },
  };
  for (const auto& change : changes) {
    fs::remove_all(dir_ / "shots");
    ASSERT_EQ(
        Tickwave({"--headless", "--keys=SPACE", "--screens=shots", "notes.txt"}, dir_).exit_code,
        0);
    change(dir_ / "shots");
    const std::map<std::string, EntryState> before = Snapshot(dir_);
    const RunResult run =
        Tickwave({"--headless", "--keys=SPACE", "--screens=shots", "notes.txt"}, dir_);
    EXPECT_EQ(run.exit_code, 2) << run.output;
    EXPECT_NE(run.output.find("which is not a screen an earlier run wrote there"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(Snapshot(dir_), before);
  }
}

// An earlier run's screens go, this run's stay: none of the old ones is
// left beyond this run's last.
TEST_F(HostFilesRun, ScreensOfAnEarlierRunAreClearedFirst) {
  // The help pages: three screens (two pages and the end).
  const RunResult earlier = Tickwave({"--headless", "--keys=SPACE,SPACE", "--screens=shots"}, dir_);
  ASSERT_EQ(earlier.exit_code, 0) << earlier.output;
  ASSERT_TRUE(fs::exists(dir_ / "shots" / "003.json"));
  const RunResult run =
      Tickwave({"--headless", "--keys=SPACE", "--screens=shots", "notes.txt"}, dir_);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir_ / "shots")) {
    if (entry.path().filename() == ".tickwave-screens") continue;
    names.push_back(entry.path().filename().string());
    std::ifstream in(entry.path());
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first.rfind("{\"tick\":", 0), 0u) << entry.path();
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"001.json", "002.json"}));
}

// A file the user may read but not write is viewed and left as it was: the
// drives protect the host unless they are mapped writable. (This needs the
// simulated DOS's protected drives as well as the launcher's checks.)
// FILE as a screen of an earlier run in the --screens directory: refused,
// not removed before the program opens it.
TEST_F(HostFilesRun, FileAsAnEarlierScreenIsNotRemoved) {
  ASSERT_EQ(
      Tickwave({"--headless", "--keys=SPACE", "--screens=shots", "notes.txt"}, dir_).exit_code, 0);
  const std::map<std::string, EntryState> before = Snapshot(dir_);
  const RunResult run =
      Tickwave({"--headless", "--keys=SPACE", "--screens=shots", "shots/001.json"}, dir_);
  EXPECT_EQ(run.exit_code, Code(ExitCode::BadCommandLine)) << run.output;
  EXPECT_NE(run.output.find("--screens=shots: 001.json there is FILE"), std::string::npos)
      << run.output;
  EXPECT_EQ(Snapshot(dir_), before);
}

TEST_F(HostFilesRun, ReadOnlyFileIsViewedAndStaysReadOnly) {
  fs::permissions(dir_ / "notes.txt",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const std::map<std::string, EntryState> before = Snapshot(dir_);
  const RunResult run = Tickwave({"--headless", "--keys=SPACE", "notes.txt"}, dir_);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(Snapshot(dir_), before);
  struct stat info {};
  ASSERT_EQ(stat((dir_ / "notes.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0444u);
}

// FILE as `d/lnk/../which.txt`, lnk a link to d/x/y: the kernel (and
// cat) read d/x/which.txt, and so does the program, not d/which.txt as
// the text alone would say; on either host, and nothing else changes.
TEST_F(HostFilesRun, DotDotAfterALinkGoesToTheParentOfItsTarget) {
  fs::create_directories(dir_ / "d" / "x" / "y");
  Write(dir_ / "d" / "which.txt", "the text's reading\r\n");
  Write(dir_ / "d" / "x" / "which.txt", "the kernel's reading\r\n");
  fs::create_directory_symlink("x/y", dir_ / "d" / "lnk");
  for (const char* host : {"--host=lfn", "--host=plain"}) {
    SCOPED_TRACE(host);
    fs::remove_all(dir_ / "shots");
    const std::map<std::string, EntryState> before = Snapshot(dir_);
    const RunResult run = Tickwave(
        {"--headless", host, "--keys=SPACE", "--screens=shots", "d/lnk/../which.txt"}, dir_);
    ASSERT_EQ(run.exit_code, 0) << run.output;
    std::ifstream in(dir_ / "shots" / "001.json");
    std::stringstream screen;
    screen << in.rdbuf();
    EXPECT_NE(screen.str().find("the kernel's reading"), std::string::npos) << screen.str();
    EXPECT_EQ(screen.str().find("the text's reading"), std::string::npos);
    std::map<std::string, EntryState> after = Snapshot(dir_);
    std::erase_if(after, [](const auto& entry) { return entry.first.rfind("shots", 0) == 0; });
    EXPECT_EQ(after, before);
  }
}

// The line that names FILE's reason after a failed open asks the host
// without opening anything: FILE is a name another user may swap, and an
// open alone acts on a FIFO or a device. A second thread swaps the name
// between nothing and a FIFO for 2 s while runs fail to open it; the FIFO
// is never opened.
TEST_F(HostFilesRun, TheReasonForAFailedOpenOpensNothing) {
  ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0644), 0);
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, (dir_ / "fifo").c_str(), IN_OPEN), 0);
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    const fs::path hidden = dir_ / "fifo";
    const fs::path shown = dir_ / "gone.txt";
    while (!stop) {
      rename(hidden.c_str(), shown.c_str());
      rename(shown.c_str(), hidden.c_str());
    }
  });
  int failed_opens = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < until) {
    if (Tickwave({"--headless", "--keys=SPACE", "gone.txt"}, dir_).exit_code ==
        Code(ExitCode::OpenFailed))
      ++failed_opens;
  }
  stop = true;
  swapper.join();
  inotify_event events[64];
  const ssize_t read_bytes = read(watch, events, sizeof events);
  close(watch);
  EXPECT_GT(failed_opens, 0);
  EXPECT_LE(read_bytes, 0) << "the FIFO was opened";
}

// FILE is opened once: a second thread that swaps notes.txt between the
// text and a FIFO, or a device node (made where that is allowed), while
// runs check and type it never gets the stand-in opened (an open alone
// may act on a device or wait on a FIFO), and the text is typed as it is.
TEST_F(HostFilesRun, FileSwappedForAFifoOrDeviceIsNeverOpened) {
  Write(dir_ / "text", "ab\r\n");
  ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  std::vector<std::string> stand_ins{"fifo"};
  if (mknod((dir_ / "node").c_str(), S_IFCHR | 0600, makedev(1, 7)) == 0) {
    stand_ins.push_back("node");
  } else {
    std::printf("[ NOTICE ] no right to make a device node: the FIFO alone is swapped in\n");
  }
  for (const std::string& stand_in : stand_ins) {
    SCOPED_TRACE(stand_in);
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, (dir_ / stand_in).c_str(), IN_OPEN), 0);
    const std::map<std::string, EntryState> before = Snapshot(dir_);
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
      const fs::path staged = dir_ / "staged";
      for (int step = 0; !stop; ++step) {
        link((dir_ / (step % 2 == 0 ? "text" : stand_in)).c_str(), staged.c_str());
        rename(staged.c_str(), (dir_ / "notes.txt").c_str());
      }
    });
    int typed = 0;
    int opened = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < until) {
      if (Tickwave({"--headless", "--keys=SPACE", "notes.txt"}, dir_).exit_code == 0) ++typed;
      inotify_event events[64];
      if (read(watch, events, sizeof events) > 0) ++opened;
    }
    stop = true;
    swapper.join();
    close(watch);
    EXPECT_GT(typed, 0);
    EXPECT_EQ(opened, 0) << "the " << stand_in << " was opened";
    // Each entry as it was (a link's count aside, which the swaps change).
    const std::map<std::string, EntryState> after = Snapshot(dir_);
    for (const auto& [name, state] : before) {
      if (name == "notes.txt" || name == "staged") continue;
      ASSERT_TRUE(after.count(name)) << name << " is gone";
      EXPECT_EQ(after.at(name).bytes, state.bytes) << name;
      EXPECT_EQ(after.at(name).mode, state.mode) << name;
      EXPECT_EQ(after.at(name).mtime_ns, state.mtime_ns) << name;
    }
  }
}

// The screens directory's marker is checked when the run starts and
// rewritten a moment later: a second thread that swaps it for another name
// of the user's letter (a hard link) in between must not get the letter
// emptied. The marker is checked again on the descriptor it is rewritten
// through.
TEST_F(HostFilesRun, ScreensMarkerSwappedForAHardLinkAfterTheCheck) {
  fs::create_directory(dir_ / "shots");
  Write(dir_ / "marker", host::kScreensMarkerFirstLine);
  Write(dir_ / "letter.txt", "Dear user, keep me.\n");
  const fs::path marker = dir_ / "shots" / host::kScreensMarkerName;
  ASSERT_EQ(link((dir_ / "marker").c_str(), marker.c_str()), 0);
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    const fs::path spare = dir_ / "spare";
    while (!stop) {
      for (const char* source : {"marker", "letter.txt"}) {
        // (rename leaves both names when they are one file already)
        unlink(spare.c_str());
        link((dir_ / source).c_str(), spare.c_str());
        rename(spare.c_str(), marker.c_str());
      }
    }
  });
  int runs = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < until) {
    Tickwave({"--headless", "--keys=SPACE", "--screens=shots", "notes.txt"}, dir_);
    ++runs;
  }
  stop = true;
  swapper.join();
  std::ifstream in(dir_ / "letter.txt");
  std::stringstream letter;
  letter << in.rdbuf();
  EXPECT_EQ(letter.str(), "Dear user, keep me.\n") << "after " << runs << " runs";
}

// A value of 100 KB is refused with a message of one short line: the
// value is cut where it is echoed, whichever option it is.
TEST_F(HostFilesRun, HugeOptionValuesAreEchoedCut) {
  const std::string huge(100 * 1024, 'x');
  for (const char* option : {"--keys=", "--wav=", "--trace=", "--cast=", "--screens="}) {
    SCOPED_TRACE(option);
    const RunResult run = Tickwave({"--headless", option + huge, "notes.txt"}, dir_);
    EXPECT_EQ(run.exit_code, Code(ExitCode::BadCommandLine)) << run.output.substr(0, 200);
    EXPECT_LT(run.output.size(), 400u) << run.output.substr(0, 200);
    EXPECT_NE(run.output.find("xxx..."), std::string::npos) << run.output.substr(0, 200);
  }
}

// --help and --version into a full device: exit 1 and a message, never a
// silent 0 with nothing written.
TEST_F(HostFilesRun, HelpAndVersionIntoAFullDeviceFail) {
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    const std::string command = std::string(TICKWAVE_BINARY) + " " + option + " >/dev/full 2>" +
                                (dir_ / "err.txt").string();
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), Code(ExitCode::HostFailure));
    std::ifstream in(dir_ / "err.txt");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "tickwave: cannot write to standard output (No space left on device)");
  }
}

}  // namespace
