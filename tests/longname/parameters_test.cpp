// Parameters on a long-name host: quotes group a parameter that holds
// spaces and are never part of it; only the space separates.
#include "program/longname/parameters.h"

#include <string>
#include <vector>

#include "layer_fixture.h"
#include "machine/pcsim/memory.h"

namespace {

struct TailCase {
  std::string tail;  // as DOS hands it over, with the space before the first parameter
  std::vector<std::string> parameters;
};

// Quotes ahead of a parameter's first character each open a level, and a space separates only when
// no level is open. So ""a b"" c needs both closing quotes before the space counts, giving "a b"
// and "c", while "a""b" closes, reopens and stays one parameter, "ab".
const TailCase kTailCases[] = {
    {" readme.txt f", {"readme.txt", "f"}},
    {" \"My File.txt\"  S", {"My File.txt", "S"}},
    {" \"a b\"c d", {"a bc", "d"}},
    {" a\"b c\"d", {"ab cd"}},
    {" \"a\" \"b\"", {"a", "b"}},
    {" \"a\"\"b\"", {"ab"}},
    {" \"unclosed name", {"unclosed name"}},
    {" \"\" x", {" x"}},  // two levels opened, never closed
    {" \"\"a", {"a"}},
    {" \"\"a b\"\" c", {"a b", "c"}},
    {" \"", {}},
    {" abc \"", {"abc"}},
    {" abc\"", {"abc"}},
    {" a\tb", {"a\tb"}},
    {"", {}},
    {"     ", {}},
    {" \"\"\"\"", {}},
};

class QuotedParameters : public LayerTest {};

TEST_F(QuotedParameters, EveryTailGivesItsCountAndParameters) {
  for (const TailCase& c : kTailCases) {
    StartLayer([&](pcsim::MachineSettings& s) { s.command_tail = c.tail; });
    // A wrong count stops the test here, since the loop below relies on it. Parameters are
    // numbered from 1 because 0 is the program's path.
    ASSERT_EQ(c.parameters.size(), ArgCount()) << c.tail;
    for (size_t i = 0; i < c.parameters.size(); ++i) {
      EXPECT_EQ(c.parameters[i], Str(ArgString(static_cast<uint16_t>(i + 1)))) << c.tail;
    }
    EXPECT_EQ(0, ArgString(static_cast<uint16_t>(c.parameters.size() + 1)).length) << c.tail;
    EXPECT_EQ(0, ArgString(65535).length) << c.tail;
  }
}

TEST_F(QuotedParameters, LocateArgPointsPastTheOpeningQuotesAndLeavesThemStacked) {
  StartLayer([](pcsim::MachineSettings& s) { s.command_tail = " one \"\"two three\"\" four"; });
  // Positions count from 1 at the leading space: "one" starts at 2, the two quotes stand at 6 and
  // 7, and "two" starts at 8. A result of 0 means no such parameter, as for 4 in a tail of three.
  EXPECT_EQ(2, longname::LocateArg(1));
  EXPECT_EQ(0, longname::QuoteStack.depth);
  EXPECT_EQ(8, longname::LocateArg(2));
  EXPECT_EQ(2, longname::QuoteStack.depth);
  EXPECT_EQ('"', longname::QuoteStack.quotes[1]);
  EXPECT_EQ(0, longname::LocateArg(4));
  EXPECT_EQ(0, longname::LocateArg(0));
}

TEST_F(QuotedParameters, AFullTailIsReadToIts127thCharacterAndNoFurther) {
  // One space, one quote, 122 letters, a space, "b" and the closing quote add up to 127.
  const std::string tail = " \"" + std::string(122, 'a') + " b\"";  // 127 characters
  StartLayer([&](pcsim::MachineSettings& s) { s.command_tail = tail; });
  EXPECT_EQ(1, ArgCount());
  EXPECT_EQ(std::string(122, 'a') + " b", Str(ArgString(1)));
}

// A length byte above 127 is read as 127: what lies past the program
// segment prefix is never part of the tail.
TEST_F(QuotedParameters, ALengthByteAbove127IsReadAs127) {
  StartLayer([](pcsim::MachineSettings& s) { s.command_tail = std::string(127, 'a'); });
  pcsim::Memory& memory = machine().memory();
  // The length byte is changed after the start-up, so it must be read at the call. Character n
  // lies at 80h + n, which puts number 128 at 100h. Were 255 believed, the space there would end
  // the first parameter and "b" would count as a second.
  memory.SetByte(pcsim::Linear(PrefixSegment, 0x80), 0xFF);
  memory.SetByte(pcsim::Linear(PrefixSegment, 0x100), ' ');  // characters 128 and 129
  memory.SetByte(pcsim::Linear(PrefixSegment, 0x101), 'b');
  EXPECT_EQ(1, ArgCount());
  EXPECT_EQ(std::string(127, 'a'), Str(ArgString(1)));
  EXPECT_EQ(0, ArgString(2).length);
}

TEST_F(QuotedParameters, AQuotedParameterTouchesNeitherErrorWord) {
  StartLayer([](pcsim::MachineSettings& s) { s.command_tail = " \"x y\" z"; });
  PendingIoResult = 0;
  ServiceError = 0;
  // One parameter that exists and one that does not: neither may leave an error code for the
  // caller's next check to find.
  ArgString(1);
  ArgString(9);
  ArgCount();
  EXPECT_EQ(0, PendingIoResult);
  EXPECT_EQ(0, ServiceError);
}

TEST_F(QuotedParameters, APlainHostKeepsTheRuntimeRuleWhereAQuoteIsACharacter) {
  // Restart is used directly because StartLayer would set a Windows host. Here the tab separates
  // and the quotes do not group, so the same tail yields three parameters where the layer would
  // see one.
  Restart([](pcsim::MachineSettings& s) { s.command_tail = " \"My File.txt\"\tS"; });
  longname::LayerStartup();
  ASSERT_EQ(3, ArgCount());
  EXPECT_EQ("\"My", Str(ArgString(1)));
  EXPECT_EQ("File.txt\"", Str(ArgString(2)));
  EXPECT_EQ("S", Str(ArgString(3)));
}

}  // namespace
