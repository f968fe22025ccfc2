// The run-time's own parameter rule over command tails: a parameter is a
// run of characters above 32, every character from 0 to 32 separates, and
// the double quote is an ordinary character. Parameter 0 is the program's
// path from the environment block.
#include <string>
#include <vector>

#include "program/runtime/file_io.h"
#include "program/runtime/operations.h"
#include "runtime_fixture.h"

namespace {

struct TailCase {
  std::string tail;
  std::vector<std::string> parameters;
};

// The literal "a\x01z\x1F" is broken off before "c d" because the c would otherwise be read as
// part of the hexadecimal escape. "x\0y" needs its length, or the string would end at the zero.
const TailCase kTailCases[] = {
    {"", {}},
    {"    ", {}},
    {" readme.txt f", {"readme.txt", "f"}},
    {" \"My File.txt\"  S", {"\"My", "File.txt\"", "S"}},
    {" \"", {"\""}},
    {"a\tb", {"a", "b"}},
    {"a\x01z\x1F"
     "c d",
     {"a", "z", "c", "d"}},
    {std::string("x\0y", 3), {"x", "y"}},
    {"caf\xE9 \x7F", {"caf\xE9", "\x7F"}},
    {"  many   spaces  ", {"many", "spaces"}},
};

class ParameterRule : public RuntimeMachineTest {};

TEST_F(ParameterRule, RunsAboveSpaceSeparatedByControlCharacters) {
  for (const TailCase& c : kTailCases) {
    // The tail is part of the settings a machine is built from, so each case needs a new machine.
    Restart([&](pcsim::MachineSettings& s) { s.command_tail = c.tail; });
    ASSERT_EQ(c.parameters.size(), ArgCount()) << c.tail;
    for (size_t i = 0; i < c.parameters.size(); ++i) {
      EXPECT_EQ(c.parameters[i], Str(ArgString(static_cast<uint16_t>(i + 1)))) << c.tail;
    }
    // One past the last parameter gives an empty string, and so does 65535, the largest number a
    // caller can pass.
    EXPECT_EQ(0, ArgString(static_cast<uint16_t>(c.parameters.size() + 1)).length);
    EXPECT_EQ(0, ArgString(65535).length);
  }
}

TEST_F(ParameterRule, TheLast127thCharacterOfAFullTailIsRead) {
  // 125 + 2 = 127 characters, the longest tail DOS can pass, with b as the last one; reading one
  // character short would lose the second parameter.
  const std::string tail = std::string(125, 'a') + " b";
  Restart([&](pcsim::MachineSettings& s) { s.command_tail = tail; });
  EXPECT_EQ(2, ArgCount());
  EXPECT_EQ(std::string(125, 'a'), Str(ArgString(1)));
  EXPECT_EQ("b", Str(ArgString(2)));
}

TEST_F(ParameterRule, ParameterZeroIsTheProgramPath) {
  Restart([](pcsim::MachineSettings& s) { s.program_path = "C:\\TOOLS\\TICKWAVE.EXE"; });
  EXPECT_EQ("C:\\TOOLS\\TICKWAVE.EXE", Str(ArgString(0)));
  EXPECT_EQ("C:\\TOOLS\\TICKWAVE.EXE", Str(ProgramPath()));
}

TEST_F(ParameterRule, ParameterZeroIsEmptyBeforeDosThree) {
  Restart([](pcsim::MachineSettings& s) {
    // DOS stores the program's path after the environment from version 3 on, so under 2.11 there
    // is none to return.
    s.dos_major = 2;
    s.dos_minor = 11;
  });
  EXPECT_EQ(0, ArgString(0).length);
}

TEST_F(ParameterRule, ParametersTouchNeitherErrorWord) {
  Restart([](pcsim::MachineSettings& s) { s.command_tail = " one two"; });
  // Both words are cleared after the restart, so a code found below can only come from the
  // parameter calls, including the one for the missing parameter 7.
  PendingIoResult = 0;
  ServiceError = 0;
  ArgString(1);
  ArgString(7);
  ArgCount();
  EXPECT_EQ(0, PendingIoResult);
  EXPECT_EQ(0, ServiceError);
}

}  // namespace
