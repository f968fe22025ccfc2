// The text view against converted copies: each host file of the table has
// the bytes the view must read; reads of every size, reads after seeks to
// every position and the size all agree with that copy, with checkpoints
// far apart and as close as one host byte (so that every block boundary
// falls between a CR and its LF or inside a UTF-8 character somewhere).
#include "platform/pcsim/dos/text_view.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "platform/pcsim/code_page_437.h"

namespace pcsim::dos {
namespace {

struct ViewCase {
  const char* name;
  std::string host;  // the file on the host
  std::string dos;   // what the program reads
  TextForm form;
};

const ViewCase kCases[] = {
    {"LfOnly", "one\ntwo\n\nthree", "one\r\ntwo\r\n\r\nthree", TextForm::LineEnds},
    {"CrLfIsReadAsItIs", "one\r\ntwo\r\n", "one\r\ntwo\r\n", TextForm::AsIs},
    {"MixedLineEnds", "a\r\nb\nc\r\n\n", "a\r\nb\r\nc\r\n\r\n", TextForm::LineEnds},
    {"LoneCrStaysACr", "over\rprint\n", "over\rprint\r\n", TextForm::LineEnds},
    {"LoneCrsOnlyAsIs", "a\r\rb", "a\r\rb", TextForm::AsIs},
    {"LeadingLf", "\nx", "\r\nx", TextForm::LineEnds},
    {"Utf8Accents", "caf\xC3\xA9\nna\xC3\xAFve \xC3\x89t\xC3\xA9", "caf\x82\r\nna\x8Bve \x90t\x82",
     TextForm::LineEndsUtf8},
    {"Utf8BoxAndGreek", "\xE2\x94\x8C\xE2\x94\x80\xCE\xB1\xC2\xB0", "\xDA\xC4\xE0\xF8",
     TextForm::LineEndsUtf8},
    {"Utf8CrLfKept", "\xC3\xBC\r\n", "\x81\r\n", TextForm::LineEndsUtf8},
    {"CharactersCp437LacksBecomeQuestionMarks",
     "\xE2\x80\x9Cq\xE2\x80\x9D \xE2\x82\xAC \xF0\x9F\x98\x80 \xC5\x93", "?q? ? ? ?",
     TextForm::LineEndsUtf8},
    {"ControlGlyphsAreNotControlBytes", "\xE2\x98\xBA\xE2\x97\x99", "??", TextForm::LineEndsUtf8},
    {"ByteOrderMarkAtTheStartIsDropped", "\xEF\xBB\xBFhi\n", "hi\r\n", TextForm::LineEndsUtf8},
    {"ByteOrderMarkElsewhereIsACharacter", "a\xEF\xBB\xBF\xC3\xA9", "a?\x82",
     TextForm::LineEndsUtf8},
    {"Cp437TextIsNotUtf8", "caf\x82\n\xB0\xB1", "caf\x82\r\n\xB0\xB1", TextForm::LineEnds},
    {"OneInvalidByteLeavesAllRaw", "caf\xC3\xA9\n\xFF", "caf\xC3\xA9\r\n\xFF", TextForm::LineEnds},
    {"OverlongFormIsInvalid", "\xC0\xAF\xC3\xA9", "\xC0\xAF\xC3\xA9", TextForm::AsIs},
    {"SurrogateIsInvalid", "\xED\xA0\x80\xC3\xA9", "\xED\xA0\x80\xC3\xA9", TextForm::AsIs},
    {"CutCharacterAtTheEndIsInvalid", "\xC3\xA9\xC3", "\xC3\xA9\xC3", TextForm::AsIs},
    {"AsciiOnlyWithCrLf", "plain\r\n", "plain\r\n", TextForm::AsIs},
    {"EofByteInsideIsReadThrough", "a\x1A\nb\x1A", "a\x1A\r\nb\x1A", TextForm::LineEnds},
    {"EmptyFile", "", "", TextForm::AsIs},
};

class TextViewTest : public ::testing::TestWithParam<ViewCase> {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tw_text_view_XXXXXX";
    fd_ = mkstemp(pattern);
    ASSERT_GE(fd_, 0);
    unlink(pattern);
    const std::string& host = GetParam().host;
    ASSERT_EQ(write(fd_, host.data(), host.size()), static_cast<ssize_t>(host.size()));
  }
  void TearDown() override { close(fd_); }

  static std::string ReadAll(TextView& view, uint64_t from, size_t chunk) {
    std::string out;
    std::string buffer(chunk, '\0');
    for (;;) {
      const ssize_t n =
          view.Read(from + out.size(), reinterpret_cast<uint8_t*>(buffer.data()), chunk);
      if (n <= 0) return out;
      out.append(buffer.data(), static_cast<size_t>(n));
    }
  }

  int fd_ = -1;
};

TEST_P(TextViewTest, ReadsSeeksAndSizeAgreeWithTheConvertedCopy) {
  const ViewCase& c = GetParam();
  for (const size_t spacing : {size_t{1}, size_t{2}, size_t{3}, TextView::kCheckpointSpacing}) {
    SCOPED_TRACE("checkpoints every " + std::to_string(spacing) + " bytes");
    const auto view = TextView::Scan(fd_, spacing);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->form(), c.form);
    EXPECT_EQ(view->size(), c.dos.size());
    for (const size_t chunk : {size_t{1}, size_t{5}, size_t{4096}}) {
      EXPECT_EQ(ReadAll(*view, 0, chunk), c.dos) << "reads of " << chunk;
    }
    // A seek anywhere, forwards or back, then a read.
    for (size_t p = c.dos.size() + 1; p-- > 0;) {
      EXPECT_EQ(ReadAll(*view, p, 2), c.dos.substr(p)) << "from " << p;
    }
    uint8_t byte = 0;
    EXPECT_EQ(view->Read(c.dos.size() + 10, &byte, 1), 0);  // past the end: nothing
  }
}

INSTANTIATE_TEST_SUITE_P(Files, TextViewTest, ::testing::ValuesIn(kCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(CodePage437, EveryUpperHalfCharacterGoesBackToItsByte) {
  for (int byte = 0x7F; byte <= 0xFF; ++byte) {
    EXPECT_EQ(Cp437FromUnicode(kCp437ToUnicode[static_cast<size_t>(byte)]), byte) << byte;
  }
  EXPECT_EQ(Cp437FromUnicode(U'A'), 'A');
  EXPECT_EQ(Cp437FromUnicode(U'\u263A'), -1);  // the glyph of 01h is not 01h
  EXPECT_EQ(Cp437FromUnicode(U'\U0001F600'), -1);
}

}  // namespace
}  // namespace pcsim::dos
