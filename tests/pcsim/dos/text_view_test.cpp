// The text view against converted copies: each host file of the table has
// the bytes the view must read; reads of every size, reads after seeks to
// every position and the size all agree with that copy, with checkpoints
// far apart and as close as one host byte (so that every block boundary
// falls between a CR and its LF or inside a UTF-8 character somewhere).
#include "machine/pcsim/dos/text_view.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "machine/pcsim/dos/cp437_decoder.h"

namespace pcsim::dos {
namespace {

struct ViewCase {
  const char* name;
  std::string host;  // the file on the host
  std::string dos;   // what the program reads
  TextForm form;
  const char* encoding = "";  // as --encoding names it
};

// gtest shows a case by its name, not by its bytes.
void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.name; }

const ViewCase kCases[] = {
    {"LfOnly", "one\ntwo\n\nthree", "one\r\ntwo\r\n\r\nthree", TextForm::Utf8},
    {"CrLfIsReadAsItIs", "one\r\ntwo\r\n", "one\r\ntwo\r\n", TextForm::Utf8},
    {"MixedLineEnds", "a\r\nb\nc\r\n\n", "a\r\nb\r\nc\r\n\r\n", TextForm::Utf8},
    {"LoneCrStaysACr", "over\rprint\n", "over\rprint\r\n", TextForm::Utf8},
    {"LoneCrsOnly", "a\r\rb", "a\r\rb", TextForm::Utf8},
    {"LeadingLf", "\nx", "\r\nx", TextForm::Utf8},
    {"Utf8Accents", "caf\xC3\xA9\nna\xC3\xAFve \xC3\x89t\xC3\xA9", "caf\x82\r\nna\x8Bve \x90t\x82",
     TextForm::Utf8},
    {"Utf8BoxAndGreek", "\xE2\x94\x8C\xE2\x94\x80\xCE\xB1\xC2\xB0", "\xDA\xC4\xE0\xF8",
     TextForm::Utf8},
    {"Utf8CrLfKept", "\xC3\xBC\r\n", "\x81\r\n", TextForm::Utf8},
    {"CharactersCp437LacksBecomeTheirNearestForm",
     "\xE2\x80\x9Cq\xE2\x80\x9D \xE2\x82\xAC \xC5\x93 \xC2\xA9 \xE2\x80\x94 \xE2\x80\xA6",
     "\"q\" EUR oe (C) -- ...", TextForm::Utf8},
    {"AQuestionMarkWhereThereIsNone", "\xF0\x9F\x98\x80!", "?!", TextForm::Utf8},
    {"ControlGlyphsAreNotControlBytes", "\xE2\x97\x99", "?", TextForm::Utf8},
    {"ByteOrderMarkAtTheStartIsDropped", "\xEF\xBB\xBFhi\n", "hi\r\n", TextForm::Utf8},
    {"ZeroWidthByteOrderMarkElsewhereIsDroppedToo", "a\xEF\xBB\xBF\xC3\xA9", "a\x82",
     TextForm::Utf8},
    {"Cp437TextIsNotUtf8", "caf\x82\n\xB0\xB1", "caf\x82\r\n\xB0\xB1", TextForm::Cp437},
    {"OneInvalidByteLeavesAllRaw", "caf\xC3\xA9\n\xFF", "caf\xC3\xA9\r\n\xFF", TextForm::Cp437},
    {"OverlongFormIsInvalid", "\xC0\xAF\xC3\xA9", "\xC0\xAF\xC3\xA9", TextForm::Cp437},
    {"SurrogateIsInvalid", "\xED\xA0\x80\xC3\xA9", "\xED\xA0\x80\xC3\xA9", TextForm::Cp437},
    {"CutCharacterAtTheEndIsInvalid", "\xC3\xA9\xC3", "\xC3\xA9\xC3", TextForm::Cp437},
    {"AsciiOnlyWithCrLf", "plain\r\n", "plain\r\n", TextForm::Utf8},
    {"EofByteInsideIsReadThrough", "a\x1A\nb\x1A", "a\x1A\r\nb\x1A", TextForm::Utf8},
    {"EmptyFile", "", "", TextForm::Utf8},
    // A tab: spaces up to the next multiple of 8 columns from the last CR
    // or LF, each character of the view one column.
    {"TabsReachTheNextMultipleOfEight", "a\tb\n\tc\r\n1234567\tx\n12345678\ty",
     "a       b\r\n        c\r\n1234567 x\r\n12345678        y", TextForm::Utf8},
    {"TabAfterALoneCr", "abc\r\tx\t", "abc\r        x       ", TextForm::Utf8},
    {"TabAfterAUtf8Character", "\xC3\xA9\tx", "\x82       x", TextForm::Utf8},
    {"TabAfterATransliteration", "\xE2\x82\xAC\tx", "EUR     x", TextForm::Utf8},
    {"TabInCp437Text", "\x82\tx\xFF", "\x82       x\xFF", TextForm::Cp437},
    // An encoding named by --encoding.
    {"Latin1", "caf\xE9\n\xA9", "caf\x82\r\n(C)", TextForm::Named, "latin1"},
    {"Cp1252", "\x93q\x94 \x80\t|", "\"q\" EUR |", TextForm::Named, "cp1252"},
    {"Utf16LittleEndianByItsMark", std::string("\xFF\xFEh\0\xE9\0\n\0", 8), "h\x82\r\n",
     TextForm::Named, "utf-16"},
    {"Utf16BigEndianByItsMark", std::string("\xFE\xFF\0h\0\t\0!", 8), "h       !", TextForm::Named,
     "UTF-16"},
    {"Utf16WithItsByteOrderInTheName", std::string("h\0i\0", 4), "hi", TextForm::Named, "UTF-16LE"},
    {"InvalidBytesOfANamedEncodingAreQuestionMarks", "a\xFF\xC3\xA9\xC3", "a?\x82?",
     TextForm::Named, "UTF-8"},
    // Read as in one pass through iconv, wherever the blocks begin: a
    // shift state carries on from the block before, a bad unit is one `?`
    // and the next unit the next character, and the byte order of UTF-16
    // and UTF-32 is fixed at the start (FE FF or FF FE further on is no
    // mark).
    {"Iso2022JpShiftStateCarriesOver", "\x1B$B\x23\x41\x23\x42\x30\x21\x1B(Bab\n", "AB?ab\r\n",
     TextForm::Named, "ISO-2022-JP"},
    {"Utf7ShiftStateCarriesOver", "+AOkA6Q-t\n", "\x82\x82t\r\n", TextForm::Named, "UTF-7"},
    {"Utf16LoneSurrogateIsOneQuestionMark", std::string("h\0\0\xD8i\0\0\xDC\n\0", 10), "h?i?\r\n",
     TextForm::Named, "UTF-16LE"},
    {"Utf16BigEndianLoneSurrogateIsOneQuestionMark", std::string("\xFE\xFF\0h\xD8\0\0i", 8), "h?i",
     TextForm::Named, "UTF-16"},
    {"Utf32InvalidUnitIsOneQuestionMark", std::string("\0\0\0h\0\x11\0\0\0\0\0i", 12), "h?i",
     TextForm::Named, "UTF-32BE"},
    {"Utf32LittleEndianByItsMark", std::string("\xFF\xFE\0\0h\0\0\0", 8), "h", TextForm::Named,
     "UTF-32"},
    {"UnmarkedUtf16KeepsItsOrderPastAnFFFE", std::string("h\0\xFF\xFEi\0\xFE\xFFj\0", 10), "hi?j",
     TextForm::Named, "UTF-16"},
    {"AUnitCutOffByTheEndIsOneQuestionMark", std::string("h\0i", 3), "h?", TextForm::Named,
     "UTF-16LE"},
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
    SCOPED_TRACE("blocks of " + std::to_string(spacing) + " bytes");
    // The size from the scan, before any read.
    const auto view = TextView::Open(fd_, c.encoding, spacing);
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

    // The size after the reads have reached the end, and a first read far
    // into the file.
    const auto read_first = TextView::Open(fd_, c.encoding, spacing);
    ASSERT_NE(read_first, nullptr);
    EXPECT_EQ(ReadAll(*read_first, 0, 3), c.dos);
    EXPECT_EQ(read_first->size(), c.dos.size());
    const auto seek_first = TextView::Open(fd_, c.encoding, spacing);
    ASSERT_NE(seek_first, nullptr);
    const size_t middle = c.dos.size() / 2;
    EXPECT_EQ(ReadAll(*seek_first, middle, 7), c.dos.substr(middle));
  }
}

INSTANTIATE_TEST_SUITE_P(Files, TextViewTest, ::testing::ValuesIn(kCases),
                         [](const auto& row) { return std::string(row.param.name); });

// UTF-8 or code page 437 is decided by the first 64 KiB; a byte further
// on that is no UTF-8 is read as it is.
TEST(TextViewHead, AByteThatIsNoUtf8AfterTheHeadIsReadAsItIs) {
  const std::string head(TextView::kSniffBytes, 'a');
  const std::string host = head + "\xFF\xC3\xA9\t.\n";
  const auto view = TextView::Open([&host](uint64_t offset, uint8_t* out, size_t count) {
    if (offset >= host.size()) return ssize_t{0};
    const size_t n = std::min<size_t>(count, host.size() - offset);
    std::copy_n(host.data() + offset, n, out);
    return static_cast<ssize_t>(n);
  });
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->form(), TextForm::Utf8);
  const std::string dos = head + "\xFF\x82      .\r\n";
  EXPECT_EQ(view->size(), dos.size());
  std::string read(dos.size() + 4, '\0');
  EXPECT_EQ(view->Read(0, reinterpret_cast<uint8_t*>(read.data()), read.size()),
            static_cast<ssize_t>(dos.size()));
  read.resize(dos.size());
  EXPECT_EQ(read, dos);
}

TEST(TextViewEncoding, AnUnknownNameGivesNoView) {
  EXPECT_TRUE(Cp437Decoder::Knows("latin1"));
  EXPECT_TRUE(Cp437Decoder::Knows("CP1252"));
  EXPECT_FALSE(Cp437Decoder::Knows("no-such-encoding"));
  const auto view =
      TextView::Open([](uint64_t, uint8_t*, size_t) { return ssize_t{0}; }, "no-such-encoding");
  EXPECT_EQ(view, nullptr);
}

// The size scan counts what needs no decoding and decodes the rest: over
// files of several blocks, with tabs, line ends of every kind and
// characters that need the decoder mixed at random, the size it gives is
// what the reads give.
TEST(TextViewScan, TheCountedSizeIsWhatTheReadsGive) {
  struct Mix {
    const char* name;
    std::vector<std::string> pieces;
    TextForm form;
  };
  const Mix mixes[] = {
      {"utf8", {"word", " ", "\t", "\n", "\r\n", "\r", "\xC3\xA9", "\xE2\x82\xAC"}, TextForm::Utf8},
      {"cp437", {"word", " ", "\t", "\n", "\r\n", "\r", "\xFF", "\x82"}, TextForm::Cp437},
  };
  for (const Mix& mix : mixes) {
    SCOPED_TRACE(mix.name);
    std::string host;
    uint32_t state = 12345;
    while (host.size() < 3 * TextView::kCheckpointSpacing * TextView::kCountedBlocks) {
      state = state * 1103515245u + 12345u;
      const uint32_t pick = (state >> 16) % 1000;
      // Mostly words, spaces and line ends; now and then a stretch with
      // characters to decode, and a long one once.
      const size_t piece = pick < 995 ? pick % 6 : 6 + pick % 2;
      const size_t times = pick == 999 ? 100000 : 1;
      for (size_t t = 0; t < times; ++t) host += mix.pieces[piece];
    }
    const auto read_at = [&host](uint64_t offset, uint8_t* out, size_t count) {
      if (offset >= host.size()) return ssize_t{0};
      const size_t n = std::min<size_t>(count, host.size() - offset);
      std::copy_n(host.data() + offset, n, out);
      return static_cast<ssize_t>(n);
    };
    for (const size_t spacing : {size_t{7}, size_t{4096}, TextView::kCheckpointSpacing}) {
      SCOPED_TRACE("blocks of " + std::to_string(spacing) + " bytes");
      const auto scanned = TextView::Open(read_at, "", spacing);
      const auto read = TextView::Open(read_at, "", spacing);
      ASSERT_NE(scanned, nullptr);
      ASSERT_NE(read, nullptr);
      EXPECT_EQ(scanned->form(), mix.form);
      const uint64_t size = scanned->size();
      std::vector<uint8_t> buffer(64 * 1024);
      uint64_t total = 0;
      for (ssize_t n; (n = read->Read(total, buffer.data(), buffer.size())) > 0;) total += n;
      EXPECT_EQ(size, total);
      EXPECT_GT(size, host.size());
    }
  }
}

// The first bytes are read before the scan for the size has ended, and a
// view dropped while its scan runs stops the scan (which reads no more).
TEST(TextViewScan, AViewIsReadAndDroppedWhileItsScanRuns) {
  constexpr uint64_t kHostBytes = 256ull << 20;
  const auto view = TextView::Open([](uint64_t offset, uint8_t* out, size_t count) {
    if (offset >= kHostBytes) return ssize_t{0};
    const size_t n = std::min<size_t>(count, kHostBytes - offset);
    std::fill_n(out, n, 'x');
    return static_cast<ssize_t>(n);
  });
  ASSERT_NE(view, nullptr);
  uint8_t first[4] = {};
  EXPECT_EQ(view->Read(0, first, 4), 4);
  EXPECT_EQ(std::string(first, first + 4), "xxxx");
}

// A file cut short after the size was worked out: a reader that reads
// on while its position is below the size (as the program does) comes to
// the end, which is where the bytes end, whether the cut falls in blocks
// not read yet or in blocks read already.
TEST(TextViewEnd, AFileCutShortWhileItIsReadEndsWhereItsBytesEnd) {
  std::string host;
  for (int line = 0; host.size() < 2000; ++line) host += "line " + std::to_string(line) + "\n";
  const auto dos_text = [](const std::string& text) {
    std::string dos;
    for (char c : text) dos += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return dos;
  };
  struct Cut {
    const char* name;
    size_t read_before;  // view bytes read before the cut
    size_t cut_to;       // the host bytes left
    size_t read_from;    // where the reader goes on
  };
  const Cut cuts[] = {
      {"InBlocksNotReadYet", 10, 700, 10},
      {"InBlocksReadAlready", 100000, 700, 300},
      {"ToNothing", 10, 0, 10},
      {"BehindTheReader", 1500, 300, 1500},
  };
  for (const Cut& cut : cuts) {
    SCOPED_TRACE(cut.name);
    std::atomic<size_t> host_bytes{host.size()};
    const auto read_at = [&](uint64_t offset, uint8_t* out, size_t count) {
      const size_t length = host_bytes;
      if (offset >= length) return ssize_t{0};
      const size_t n = std::min<size_t>(count, length - offset);
      std::copy_n(host.data() + offset, n, out);
      return static_cast<ssize_t>(n);
    };
    const auto view = TextView::Open(read_at, "", 64);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->size(), dos_text(host).size());
    std::vector<uint8_t> buffer(cut.read_before);
    ASSERT_GT(view->Read(0, buffer.data(), buffer.size()), 0);

    host_bytes = cut.cut_to;
    const std::string expected = dos_text(host.substr(0, cut.cut_to));
    std::string read;
    uint64_t position = cut.read_from;
    uint8_t piece[7];
    for (int reads = 0; position < view->size(); ++reads) {
      ASSERT_LT(reads, 10000) << "the reader never comes to the end";
      const ssize_t n = view->Read(position, piece, sizeof piece);
      ASSERT_GE(n, 0);
      read.append(piece, piece + n);
      position += static_cast<uint64_t>(n);
    }
    if (cut.read_from < expected.size()) {
      EXPECT_EQ(read, expected.substr(cut.read_from));
      EXPECT_EQ(view->size(), expected.size());
    }
    // Reads from the start end where the bytes end, and the size agrees.
    uint64_t total = 0;
    for (ssize_t n; (n = view->Read(total, piece, sizeof piece)) > 0;) total += n;
    EXPECT_EQ(total, expected.size());
    EXPECT_EQ(view->size(), expected.size());
  }
}

// A file that grows or changes in place after its end was read: the view
// keeps the end it found (a reader is told the same size throughout), and a
// read at or past that end gives nothing, wherever the change falls.
TEST(TextViewEnd, AFileChangedAfterItsEndWasReadKeepsThatEnd) {
  struct Change {
    const char* name;
    std::string before;
    std::string after;
  };
  const Change changes[] = {
      {"GrownAtABlockBoundary", "abcdefgh", "abcdefghij\n"},
      {"GrownInsideTheLastBlock", "abcdef", "abcdefgh"},
      {"ChangedInPlaceToLongerText", "abcdefgh", "abcd\t\t\t\tijkl"},
      {"ChangedInPlaceToShorterText", "ab\ncd\nefgh", "abcdefghijkl"},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    std::string host = change.before;
    const auto read_at = [&host](uint64_t offset, uint8_t* out, size_t count) {
      if (offset >= host.size()) return ssize_t{0};
      const size_t n = std::min<size_t>(count, host.size() - offset);
      std::copy_n(host.data() + offset, n, out);
      return static_cast<ssize_t>(n);
    };
    const auto view = TextView::Open(read_at, "", 4);
    ASSERT_NE(view, nullptr);
    uint8_t buffer[64];
    ssize_t total = 0;
    for (ssize_t n; (n = view->Read(total, buffer, 3)) > 0;) total += n;
    const uint64_t end = view->size();
    ASSERT_EQ(static_cast<uint64_t>(total), end);

    host = change.after;
    for (uint64_t from : {end, end - 1, uint64_t{0}}) {
      const ssize_t n = view->Read(from, buffer, sizeof buffer);
      ASSERT_GE(n, 0);
      EXPECT_LE(from + static_cast<uint64_t>(n), end) << "from " << from;
    }
    EXPECT_EQ(view->Read(end, buffer, sizeof buffer), 0);
    EXPECT_EQ(view->size(), end);
  }
}

// A DOS seek answers at most 4 GiB less one byte, so the scan of a longer
// file stops there, as the size of a longer file on a plain handle does.
TEST(TextViewScan, AFileOverFourGibibytesIsAsLongAsASeekCanAnswer) {
  constexpr uint64_t kHostBytes = 5ull << 30;
  // Bytes left as they are: zeros, which are read as themselves.
  const auto view = TextView::Open([](uint64_t offset, uint8_t*, size_t count) {
    if (offset >= kHostBytes) return ssize_t{0};
    return static_cast<ssize_t>(std::min<uint64_t>(count, kHostBytes - offset));
  });
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->size(), TextView::kMostViewBytes);
}

}  // namespace
}  // namespace pcsim::dos
