// Answers that a host writes into the layer's areas are input: a host that
// writes more than Windows would (DOSBox-X builds long paths past 260
// characters, and writes 53 bytes of file information) must find room in
// the area the layer hands it, and the result is cut as every result is.
// A stand-in host answers here as such a host does, writing its whole
// answer through the buffer the layer registered: an area too small for it
// would answer "bad address" (9), never have bytes written past it.
#include <cstring>
#include <string>

#include "layer_fixture.h"
#include "machine/pcsim/memory.h"
#include "program/longname/path_names.h"

namespace {

class HostAnswers : public LayerTest {
 protected:
  // Answers INT 21h `function` by writing `answer` (with its zero byte) at
  // the address that the registers `pointer` name; every other call goes to
  // the simulated DOS.
  void AnswerWith(uint16_t function, std::string answer, uint16_t ServiceRegisters::*segment,
                  uint16_t ServiceRegisters::*offset) {
    machine().SetInterruptStandIn([=, this](uint8_t number, ServiceRegisters& regs) {
      if (number != 0x21 || regs.ax != function) return false;
      ++answers_;
      uint8_t* out = machine().memory().Resolve(regs.*segment, regs.*offset,
                                                static_cast<uint32_t>(answer.size()) + 1);
      if (out == nullptr) {
        regs.ax = 9;  // the area is too small for the host's answer
        regs.flags |= kCarryFlag;
        return true;
      }
      std::memcpy(out, answer.c_str(), answer.size() + 1);
      regs.ax = 0;
      regs.flags &= static_cast<uint16_t>(~kCarryFlag);
      return true;
    });
  }
  void TearDown() override {
    machine().SetInterruptStandIn({});
    LayerTest::TearDown();
  }

  // A path of five levels of 66-character names: 338 characters.
  static std::string DeepPath() {
    std::string path;
    for (char level = 'a'; level < 'f'; ++level) {
      if (!path.empty()) path += '\\';
      path += std::string(66, level);
    }
    path += "wxyz";
    return path;
  }

  int answers_ = 0;
};

TEST_F(HostAnswers, ACurrentDirectoryPast260CharactersIsCutToTheResult) {
  const std::string deep = DeepPath();
  ASSERT_EQ(338u, deep.size());
  AnswerWith(0x7147, deep, &ServiceRegisters::ds, &ServiceRegisters::si);
  for (uint16_t capacity : {255, 100}) {
    CountedString result{};
    GetCurrentDir(0, result, capacity);
    EXPECT_EQ(0, TakeIoResult()) << capacity;
    EXPECT_EQ(("C:\\" + deep).substr(0, capacity), Str(result)) << capacity;
  }
  EXPECT_EQ(2, answers_);
}

TEST_F(HostAnswers, AConvertedPathPast260CharactersIsCutTo255) {
  const std::string deep = "C:\\" + DeepPath() + std::string(100, 'z');
  AnswerWith(0x7160, deep, &ServiceRegisters::es, &ServiceRegisters::di);
  EXPECT_EQ(deep.substr(0, 255), Str(longname::FullPathName(Text("x"))));
  EXPECT_EQ(0, ServiceError);
  EXPECT_EQ(deep.substr(0, 255), Str(longname::LongPathName(Text("x"))));
  EXPECT_EQ(0, ServiceError);
}

TEST_F(HostAnswers, FileInformationOfOneByteMoreThanTheRecordFitsItsArea) {
  WriteHostFile("Dated File.txt", "x");
  FileRecord record = Bound("Dated File.txt");
  OpenFile(record, 1);
  ASSERT_EQ(0, TakeIoResult());
  // 53 bytes of information, the record's 52 and one more, as DOSBox-X
  // writes them; the last-write time (offset 14h) is noon, 1 June 2001.
  std::string info(53, '\x01');
  const uint64_t noon_june_2001 = 126358704000000000;  // 100 ns since 1601
  for (int i = 0; i < 8; ++i) info[0x14 + i] = static_cast<char>(noon_june_2001 >> (8 * i));
  AnswerWith(0x71A6, info, &ServiceRegisters::ds, &ServiceRegisters::dx);
  uint32_t time = 0;
  GetFileTime(record, time);
  EXPECT_EQ(1, answers_);
  EXPECT_EQ(0, ServiceError) << "the area held the host's answer";
  EXPECT_EQ(((2001 - 1980) << 9) | (6 << 5) | 1, time >> 16);
  machine().SetInterruptStandIn({});
  CloseFile(record);
}

}  // namespace
