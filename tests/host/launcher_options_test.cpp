/*
 * Checks the way from the command line to the machine's settings. ParseLauncherArguments yields
 * either options or an error text, and MakeMachineSettings turns those options and the working
 * directory into settings or an error of its own. Tables cover the command tail, the split between
 * host and program arguments, the refusals and the escaping of shown text; single tests cover
 * drives, the tail's limit and the help text. The options have to be there before the second step
 * can use them.
 */
#include "frontend/linux/launcher/launcher_options.h"
#include "frontend/linux/launcher/exit_code.h"
#include "frontend/linux/launcher/launcher_usage.h"
#include "frontend/linux/launcher/machine_setup.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/param_name.h"

namespace host {
namespace {

// The tail is compared whole, with the space that DOS keeps between the program's name and its
// first argument; without arguments it is empty.
struct TailCase {
  std::vector<std::string> arguments;
  std::string tail;
};
// gtest finds PrintTo through the namespace of its argument, so it has to stay in the same one as
// TailCase.
void PrintTo(const TailCase& c, std::ostream* os) {
  *os << test_support::ReadableWords(c.arguments);
}

class CommandTail : public ::testing::TestWithParam<TailCase> {};

TEST_P(CommandTail, IsBuiltAsDosWouldHaveIt) {
  const ParseResult parsed = ParseLauncherArguments(GetParam().arguments, "/home/me");
  ASSERT_TRUE(parsed.options) << parsed.error;
  const Result<MachineSetup> setup = MakeMachineSettings(*parsed.options, "/home/me");
  ASSERT_TRUE(setup) << setup.error().message;
  EXPECT_EQ(setup->settings.command_tail, GetParam().tail);
}

// A relative path stays relative and only its slashes turn, while an absolute one gets C: in
// front, since that drive is the host's root. A word with a space is quoted. Host options end at
// FILE or at --, so the later --keys=x reaches the program. The text of --tail= is taken as it
// stands: its leading space is the user's and My File.txt gets no quotes.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandTail,
    ::testing::Values(TailCase{{}, ""}, TailCase{{"notes.txt", "f"}, " notes.txt f"},
                      TailCase{{"../a/b.txt"}, " ..\\a\\b.txt"},
                      TailCase{{"/home/me/My File.txt"}, " \"C:\\home\\me\\My File.txt\""},
                      TailCase{{"/etc/motd", "/s"},
                               " C:\\etc\\motd \\s"},  // a later slash word is a switch
                      TailCase{{"--headless", "notes.txt", "--keys=x"}, " notes.txt --keys=x"},
                      TailCase{{"--headless", "--", "--odd name", "m"}, " \"--odd name\" m"},
                      TailCase{{"--tail= My File.txt s"}, " My File.txt s"},
                      TailCase{{"--tail="}, ""}),
    [](const auto& row) {
      // gtest wants unique test names of letters, digits and underscores, which paths and options
      // are not by themselves.
      return test_support::CaseName(row.index, test_support::ReadableWords(row.param.arguments));
    });

TEST(LauncherOptions, HostOptionsAreReadBeforeTheFile) {
  const ParseResult parsed = ParseLauncherArguments(
      {"--headless", "--keys=SPACE,ESC@40", "--until=200", "--screens=out", "--wav=a.wav",
       "--trace=t.jsonl", "--adapter=ega", "--host=plain", "--audio=off", "notes.txt"},
      "/tmp");
  // Stops the test here with the parser's message, since the next line dereferences the options.
  ASSERT_TRUE(parsed.options) << parsed.error;
  const LauncherOptions& o = *parsed.options;
  EXPECT_TRUE(o.headless);
  EXPECT_FALSE(o.audio);
  ASSERT_EQ(o.keys.size(), 2u);
  EXPECT_FALSE(o.keys[0].at_tick.has_value());
  // Comparing an optional with a value fails when it is empty, so this also proves that @40 was
  // read. SPACE, given without @, has no tick at all.
  EXPECT_EQ(o.keys[1].at_tick, 40u);
  EXPECT_EQ(o.until_tick, 200u);
  EXPECT_EQ(o.screens_dir, "out");
  EXPECT_EQ(o.wav_path, "a.wav");
  EXPECT_EQ(o.trace_path, "t.jsonl");
  EXPECT_EQ(o.adapter, pcsim::Adapter::Ega);
  EXPECT_EQ(o.host, pcsim::HostKind::PlainDos);
  EXPECT_EQ(o.program_arguments, std::vector<std::string>{"notes.txt"});
}

// Rows fill these fields by position, so a new field belongs at the end or every row changes its
// meaning.
struct ParsedCase {
  std::vector<std::string> arguments;
  std::vector<std::string> program_arguments;  // FILE and after, untouched
  bool show_usage = false;
  bool show_version = false;
  std::string keys_list;
};
void PrintTo(const ParsedCase& c, std::ostream* os) {
  *os << test_support::ReadableWords(c.arguments);
}

class Parsed : public ::testing::TestWithParam<ParsedCase> {};

// The path /tmp plays no part in the expected values: the program's arguments come back as typed,
// with no drive or backslash put in yet.
TEST_P(Parsed, SplitsHostOptionsFromTheProgramsArguments) {
  const ParseResult parsed = ParseLauncherArguments(GetParam().arguments, "/tmp");
  ASSERT_TRUE(parsed.options) << parsed.error;
  EXPECT_EQ(parsed.options->program_arguments, GetParam().program_arguments);
  EXPECT_EQ(parsed.options->show_usage, GetParam().show_usage);
  EXPECT_EQ(parsed.options->show_version, GetParam().show_version);
  EXPECT_EQ(parsed.options->keys_list, GetParam().keys_list);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Parsed,
    ::testing::Values(
        // arguments, program arguments, -h/--help, --version, --keys
        ParsedCase{{"--help"}, {}, true, false, ""}, ParsedCase{{"-h"}, {}, true, false, ""},
        ParsedCase{{"--version"}, {}, false, true, ""},
        ParsedCase{{"notes.txt", "-S"}, {"notes.txt", "-S"}, false, false, ""},  // a speed word
        ParsedCase{{"notes.txt", "--version"}, {"notes.txt", "--version"}, false, false, ""},
        ParsedCase{{"--headless", "--", "-h"}, {"-h"}, false, false, ""},
        ParsedCase{{"--", "-x", "--help"}, {"-x", "--help"}, false, false, ""},
        ParsedCase{{"-", "s"}, {"-", "s"}, false, false, ""},  // a lone dash is a file name
        ParsedCase{{"--keys=a", "--keys=b,c", "f.txt"}, {"f.txt"}, false, false, "b,c"},
        ParsedCase{{"--keys=", "f.txt"}, {"f.txt"}, false, false, ""}),
    [](const auto& row) {
      return test_support::CaseName(row.index, test_support::ReadableWords(row.param.arguments));
    });

// Hex digits count in either case: 716c arrives as 0x716C. The result is a set, so the order given
// does not matter.
TEST(LauncherOptions, UnsupportedServicesReachTheMachine) {
  const ParseResult parsed =
      ParseLauncherArguments({"--unsupported=7139,716c,71A6", "notes.txt"}, "/tmp");
  ASSERT_TRUE(parsed.options) << parsed.error;
  const Result<MachineSetup> setup = MakeMachineSettings(*parsed.options, "/tmp");
  ASSERT_TRUE(setup) << setup.error().message;
  EXPECT_EQ(setup->settings.unsupported_services, (std::set<uint16_t>{0x7139, 0x716C, 0x71A6}));
  // Nothing at all after = means no services, whereas an empty item after a comma, as in 7139,
  // followed by nothing, is refused in the table further down.
  const ParseResult none = ParseLauncherArguments({"--unsupported=", "notes.txt"}, "/tmp");
  ASSERT_TRUE(none.options) << none.error;
  EXPECT_TRUE(none.options->unsupported_services.empty());
}

struct ErrorCase {
  std::vector<std::string> arguments;
  std::string error;  // a part of the message
};
void PrintTo(const ErrorCase& c, std::ostream* os) {
  *os << test_support::ReadableWords(c.arguments);
}

class Refused : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(Refused, WithOneClearLineThatCannotDriveTheTerminal) {
  const ParseResult parsed = ParseLauncherArguments(GetParam().arguments, "/tmp");
  // The failure message reads the first argument, so each row needs at least one.
  ASSERT_FALSE(parsed.options) << GetParam().arguments[0];
  EXPECT_NE(parsed.error.find(GetParam().error), std::string::npos) << parsed.error;
  for (char c : parsed.error) {
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there,
    // and so pass for a control byte below 0x20.
    EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7F) << parsed.error;
  }
  EXPECT_LT(parsed.error.size(), 200u) << parsed.error;
}

// Limits are tried one step outside: 128 characters of tail against 127, ticks 0 and 11011281
// against 1 to 11011280. 281474976710656 is 2^48 and fits in 64 bits, so it has to fail by range;
// forty nines do not fit and still get the ordinary message. D: and d: count as one drive. In the
// last row the ESC is shown as four characters, which with [2J makes 7, so 53 of the e's fill up
// the 60 before the dots.
INSTANTIATE_TEST_SUITE_P(
    Table, Refused,
    ::testing::Values(
        ErrorCase{{"--verbose"}, "unknown option --verbose (tickwave --help lists the options"},
        // One dash before FILE is an option too, as GNU tools take it.
        ErrorCase{{"-v"},
                  "unknown option -v (tickwave --help lists the options; use -- before a file"
                  " whose name begins with -)"},
        ErrorCase{{"-x", "--help"}, "unknown option -x"},
        ErrorCase{{"--headless", "-S", "notes.txt"}, "unknown option -S"},
        ErrorCase{{"--adapter=cga"}, "--adapter is vga or ega (got 'cga')"},
        ErrorCase{{"--host=nt"}, "--host is lfn or plain (got 'nt')"},
        ErrorCase{{"--audio=loud"}, "--audio is off or on (got 'loud')"},
        ErrorCase{{"--keys=NOSUCHKEY"}, "--keys: unknown key 'NOSUCHKEY'"},
        ErrorCase{{"--drive=CC"}, "--drive wants X:DIR"},
        ErrorCase{{"--drive=Q:/no/such/dir/here"}, "is not a directory"},
        ErrorCase{{"--drive=D:/tmp", "--drive=d:/"}, "drive D: is given twice"},
        ErrorCase{{"--tail=" + std::string(128, 'x')}, "at most 127"},
        ErrorCase{{"--tail= x", "notes.txt"}, "--tail replaces FILE [SPEED]"},
        // Several files are no FILE [SPEED]: the refusal shows the pipe
        // that types them, keeping a speed word given second.
        ErrorCase{{"a.txt", "b.txt", "c.txt"},
                  "\"c.txt\" is one word too many (FILE [SPEED] is one file and a speed word); "
                  "to type several files one after another: cat a.txt b.txt c.txt | tickwave"},
        ErrorCase{{"a.txt", "/F", "my b.txt", "c"}, "cat a.txt 'my b.txt' c | tickwave - /F"},
        ErrorCase{{"--keys", "notes.txt"}, "--keys wants a value: --keys=LIST"},
        ErrorCase{{"--headless=yes"}, "--headless takes no value"},
        ErrorCase{{"--unsupported=716C,3D00"}, "as 71xx in hex, comma-separated (got '3D00')"},
        ErrorCase{{"--unsupported=716"}, "(got '716')"},
        ErrorCase{{"--unsupported=7139,"}, "(got '')"},
        ErrorCase{{"--bogus\x1b]2;X\a"}, "unknown option --bogus\\x1b]2;X\\a ("},
        ErrorCase{{"--keys=ESC@281474976710656"}, "past a simulated week"},
        ErrorCase{{"--keys=ESC@123456789012345"}, "past a simulated week"},
        ErrorCase{{"--until=0"}, "--until wants a timer tick from 1 to 11011280"},
        ErrorCase{{"--until=11011281"}, "--until wants a timer tick from 1 to 11011280"},
        ErrorCase{{"--until=1e3"}, "(a simulated week; got '1e3')"},
        ErrorCase{{"--until=" + std::string(40, '9')}, "--until wants a timer tick"},
        ErrorCase{{"--adapter=\x1b[2J" + std::string(100, 'e')},
                  "(got '\\x1b[2J" + std::string(53, 'e') + "...')"}),
    [](const auto& row) {
      return test_support::CaseName(row.index, test_support::ReadableWords(row.param.arguments));
    });

struct ShownCase {
  std::string text;
  std::string shown;
};
void PrintTo(const ShownCase& c, std::ostream* os) { *os << test_support::ReadableBytes(c.text); }

class Shown : public ::testing::TestWithParam<ShownCase> {};

TEST_P(Shown, EscapesControlBytesAndCutsLongText) {
  EXPECT_EQ(ShownArgument(GetParam().text), GetParam().shown);
}

// The limit of 60 applies to the text as shown. 58 letters and an ESC would be 62 characters, and
// the cut falls before the escape rather than inside it. C2 9B is well-formed UTF-8 but encodes a
// control character, so being valid is not enough to stay. Its literal is split to keep the 2 out
// of the hex escape.
INSTANTIATE_TEST_SUITE_P(
    Table, Shown,
    ::testing::Values(ShownCase{"notes.txt", "notes.txt"}, ShownCase{"\x1b]2;X\a", "\\x1b]2;X\\a"},
                      ShownCase{"\t\n\r\b\x7f\x01", "\\t\\n\\r\\b\\x7f\\x01"},
                      ShownCase{"caf\xc3\xa9", "caf\xc3\xa9"},  // UTF-8 stays
                      ShownCase{"\xc2\x9b"
                                "2J",
                                "\\xc2\\x9b2J"},            // C1 CSI does not
                      ShownCase{"\xff\xc3", "\\xff\\xc3"},  // nor bytes that are not UTF-8
                      ShownCase{std::string(60, 'a'), std::string(60, 'a')},
                      ShownCase{std::string(61, 'a'), std::string(60, 'a') + "..."},
                      ShownCase{std::string(58, 'a') + "\x1b", std::string(58, 'a') + "..."}),
    [](const auto& row) {
      return test_support::CaseName(row.index, test_support::ReadableBytes(row.param.text));
    });

TEST(LauncherOptions, TailOfMoreThan127CharactersIsRefused) {
  const std::string long_name(126, 'a');  // " " + name = 127: still fits
  const ParseResult fits = ParseLauncherArguments({long_name}, "/tmp");
  EXPECT_TRUE(MakeMachineSettings(*fits.options, "/tmp").ok());
  // This passes the parser and fails in the next step, where the tail is built: 1 + 126 + 2 = 129
  // characters. A --tail= that is too long is refused by the parser already.
  const ParseResult too_long = ParseLauncherArguments({long_name, "f"}, "/tmp");
  const Result<MachineSetup> setup = MakeMachineSettings(*too_long.options, "/tmp");
  EXPECT_FALSE(setup);
  EXPECT_NE(setup.error().message.find("127"), std::string::npos);
}

// The current directory is held without drive letter or leading backslash, so the root is the
// empty string. Without --headless the machine runs in real time.
TEST(LauncherOptions, DriveCIsTheHostRootInTheWorkingDirectory) {
  const ParseResult parsed = ParseLauncherArguments({"notes.txt"}, "/home/me/My Docs");
  const Result<MachineSetup> setup = MakeMachineSettings(*parsed.options, "/home/me/My Docs");
  ASSERT_TRUE(setup);
  EXPECT_EQ(setup->settings.current_drive, 'C');
  ASSERT_EQ(setup->settings.drives.size(), 1u);
  EXPECT_EQ(setup->settings.drives[0].letter, 'C');
  EXPECT_EQ(setup->settings.drives[0].host_dir, "/");
  EXPECT_EQ(setup->settings.drives[0].current_dir, "home\\me\\My Docs");
  EXPECT_TRUE(setup->settings.real_time);
  EXPECT_EQ(DosCurrentDirectory("/"), "");
}

// Two drives are given and C: is added after them, which makes three. The letter d comes out as D.
// The working directory /home leaves no trace in D:, which starts at its root.
TEST(LauncherOptions, FirstDriveGivenIsCurrentAtItsRoot) {
  const std::string tmp = std::filesystem::temp_directory_path().string();
  // The drive's directory has to exist, since the parser refuses one that does not; the system's
  // temporary directory serves for that.
  const ParseResult parsed =
      ParseLauncherArguments({"--headless", "--drive=d:" + tmp, "--drive=E:/", "x.txt"}, "/");
  ASSERT_TRUE(parsed.options) << parsed.error;
  const Result<MachineSetup> setup = MakeMachineSettings(*parsed.options, "/home");
  ASSERT_TRUE(setup);
  EXPECT_EQ(setup->settings.current_drive, 'D');
  EXPECT_FALSE(setup->settings.real_time);
  ASSERT_EQ(setup->settings.drives.size(), 3u);
  EXPECT_EQ(setup->settings.drives[0].letter, 'D');
  EXPECT_EQ(setup->settings.drives[0].current_dir, "");
  EXPECT_EQ(setup->settings.drives[2].letter, 'C');  // C: stays the host root
  EXPECT_EQ(setup->settings.command_tail, " x.txt");
  for (const pcsim::DriveMapping& drive : setup->settings.drives) {
    EXPECT_FALSE(drive.writable) << drive.letter << ": protected unless :rw";
  }
}

// The ending :rw is cut off before the rest is taken as the directory, so host_dir equals tmp
// exactly. D::rw leaves no directory, and the refusal shows the wanted form.
TEST(LauncherOptions, ADriveEndingInRwWritesThrough) {
  const std::string tmp = std::filesystem::temp_directory_path().string();
  const ParseResult parsed =
      ParseLauncherArguments({"--drive=D:" + tmp + ":rw", "--drive=e:" + tmp + "/", "x"}, "/");
  ASSERT_TRUE(parsed.options) << parsed.error;
  ASSERT_EQ(parsed.options->drives.size(), 2u);
  EXPECT_EQ(parsed.options->drives[0].host_dir, tmp);
  EXPECT_TRUE(parsed.options->drives[0].writable);
  EXPECT_FALSE(parsed.options->drives[1].writable);
  const ParseResult no_dir = ParseLauncherArguments({"--drive=D::rw", "x"}, "/");
  EXPECT_FALSE(no_dir.options);
  EXPECT_NE(no_dir.error.find("X:DIR:rw"), std::string::npos) << no_dir.error;
}

TEST(LauncherOptions, HelpListsEveryOptionAndExitCode) {
  const std::string usage = LauncherUsage();
  // The blanks around each entry tie it to a whole column of the help text, so a longer option
  // with the same beginning does not count. The list is kept by hand: a new option is checked once
  // it is added here.
  for (const char* line :
       {"  -h, --help ", "  --version ", "  --headless ", "  --keys=LIST ", "  --until=TICK ",
        "  --screens=DIR ", "  --wav=FILE ", "  --trace=FILE ", "  --tail=TEXT ",
        "  --drive=X:DIR[:rw] ", "  --adapter=vga|ega ", "  --host=lfn|plain ", "  --audio=off|on ",
        "\n  128+N "}) {
    EXPECT_NE(usage.find(line), std::string::npos) << line;
  }
  for (ExitCode code :
       {ExitCode::Ended, ExitCode::HostFailure, ExitCode::BadCommandLine, ExitCode::OutOfKeys,
        ExitCode::UntilReached, ExitCode::OpenFailed, ExitCode::CtrlCPair}) {
    // The line break before and the space after make the number stand alone at the start of a
    // line; otherwise 13 would be found inside 130.
    EXPECT_NE(usage.find("\n  " + std::to_string(Code(code)) + " "), std::string::npos)
        << Code(code);
  }
  EXPECT_NE(usage.find(std::string("tickwave ") + LauncherVersion()), std::string::npos);
}

}  // namespace
}  // namespace host
