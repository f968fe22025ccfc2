#include "frontend/linux/film/film_mark.h"

#include <cstdint>

#include "frontend/linux/film/film_encoder.h"
#include "frontend/linux/recordings/output_file.h"

namespace host {
namespace {

// The header of a film of ours is a few KB; the mark is looked for in no
// more than this.
constexpr size_t kHeadBytes = 64 * 1024;

uint64_t BigEndian(const std::string& bytes, size_t at, size_t count) {
  uint64_t value = 0;
  for (size_t i = 0; i < count; ++i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

// An MP4 box within [at, limit): its type and where its body begins and
// it ends; false when none is there whole.
struct Box {
  std::string type;
  size_t body = 0;
  size_t end = 0;
};

bool BoxAt(const std::string& bytes, size_t at, size_t limit, Box& box) {
  if (limit > bytes.size() || at + 8 > limit) return false;
  uint64_t size = BigEndian(bytes, at, 4);
  box.type = bytes.substr(at + 4, 4);
  box.body = at + 8;
  if (size == 1) {
    if (at + 16 > limit) return false;
    size = BigEndian(bytes, at + 8, 8);
    box.body = at + 16;
  } else if (size == 0) {
    return false;  // "to the end of the file": never a box of a header
  }
  if (size < box.body - at || size > limit - at) return false;
  box.end = at + static_cast<size_t>(size);
  return true;
}

// The child of type `type` among the boxes of [at, limit).
bool ChildBox(const std::string& bytes, size_t at, size_t limit, const char* type, Box& found) {
  Box box;
  while (at < limit && BoxAt(bytes, at, limit, box)) {
    if (box.type == type) {
      found = box;
      return true;
    }
    at = box.end;
  }
  return false;
}

// An EBML element: its ID (with its length bits, as the IDs are written),
// where its data begins and ends.
struct Element {
  uint32_t id = 0;
  size_t data = 0;
  size_t end = 0;
  bool unknown_size = false;
};

// A variable-length number at `at`: its length from the leading zeros of
// its first byte (at most `max_length`).
bool VarIntAt(const std::string& bytes, size_t at, size_t limit, size_t max_length, size_t& length,
              uint64_t& raw) {
  if (at >= limit) return false;
  const auto first = static_cast<uint8_t>(bytes[at]);
  length = 1;
  while (length <= max_length && (first & (0x80 >> (length - 1))) == 0) ++length;
  if (length > max_length || at + length > limit) return false;
  raw = BigEndian(bytes, at, length);
  return true;
}

// `may_run_past`: the element may end past `limit` (the Segment, which
// holds the whole film, of which only the head is read); it is then cut
// there.
bool ElementAt(const std::string& bytes, size_t at, size_t limit, Element& element,
               bool may_run_past = false) {
  size_t id_length = 0;
  size_t size_length = 0;
  uint64_t id = 0;
  uint64_t size = 0;
  if (limit > bytes.size() || !VarIntAt(bytes, at, limit, 4, id_length, id) ||
      !VarIntAt(bytes, at + id_length, limit, 8, size_length, size)) {
    return false;
  }
  element.id = static_cast<uint32_t>(id);
  element.data = at + id_length + size_length;
  const uint64_t marker = uint64_t{1} << (7 * size_length);
  size &= marker - 1;
  element.unknown_size = size == marker - 1;
  if (element.unknown_size) {
    element.end = limit;
    return true;
  }
  if (size > limit - element.data) {
    if (!may_run_past) return false;
    size = limit - element.data;
  }
  element.end = element.data + static_cast<size_t>(size);
  return true;
}

constexpr uint32_t kEbmlHeader = 0x1A45DFA3;
constexpr uint32_t kDocType = 0x4282;
constexpr uint32_t kSegment = 0x18538067;
constexpr uint32_t kCluster = 0x1F43B675;
constexpr uint32_t kTags = 0x1254C367;
constexpr uint32_t kTag = 0x7373;
constexpr uint32_t kTargets = 0x63C0;
constexpr uint32_t kTargetTypeValue = 0x68CA;
constexpr uint32_t kTargetType = 0x63CA;
constexpr uint32_t kSimpleTag = 0x67C8;
constexpr uint32_t kTagName = 0x45A3;
constexpr uint32_t kTagString = 0x4487;

// A Tag of the whole file (its Targets name no track, chapter or
// attachment) whose SimpleTag ENCODER is the mark.
bool IsMarkTag(const std::string& bytes, size_t at, size_t limit) {
  bool global = true;
  bool marked = false;
  Element child;
  for (; at < limit && ElementAt(bytes, at, limit, child) && !child.unknown_size; at = child.end) {
    if (child.id == kTargets) {
      Element target;
      for (size_t t = child.data; t < child.end && ElementAt(bytes, t, child.end, target);
           t = target.end) {
        global = global && (target.id == kTargetTypeValue || target.id == kTargetType);
      }
    } else if (child.id == kSimpleTag) {
      std::string name;
      std::string value;
      Element field;
      for (size_t f = child.data; f < child.end && ElementAt(bytes, f, child.end, field);
           f = field.end) {
        if (field.id == kTagName) name = bytes.substr(field.data, field.end - field.data);
        if (field.id == kTagString) value = bytes.substr(field.data, field.end - field.data);
      }
      marked = marked || (name == "ENCODER" && value == kFilmMark);
    }
  }
  return global && marked;
}

}  // namespace

bool Mp4HasFilmMark(const std::string& head) {
  Box ftyp;
  Box moov;
  Box udta;
  Box meta;
  Box ilst;
  Box tool;
  Box data;
  if (!BoxAt(head, 0, head.size(), ftyp) || ftyp.type != "ftyp") return false;
  // A film cut short before its first fragment: the file type alone,
  // which holds nothing to lose.
  if (ftyp.end == head.size()) return true;
  if (!BoxAt(head, ftyp.end, head.size(), moov) || moov.type != "moov" ||
      !ChildBox(head, moov.body, moov.end, "udta", udta) ||
      !ChildBox(head, udta.body, udta.end, "meta", meta) ||
      // meta is a full box: its version and flags come first
      !ChildBox(head, meta.body + 4, meta.end, "ilst", ilst) ||
      !ChildBox(head, ilst.body, ilst.end, "\251too", tool) ||
      !ChildBox(head, tool.body, tool.end, "data", data) || data.end - data.body < 8 ||
      BigEndian(head, data.body, 4) != 1) {  // UTF-8 text
    return false;
  }
  return head.compare(data.body + 8, data.end - data.body - 8, kFilmMark) == 0;
}

bool WebmHasFilmMark(const std::string& head) {
  Element ebml;
  if (!ElementAt(head, 0, head.size(), ebml) || ebml.id != kEbmlHeader || ebml.unknown_size) {
    return false;
  }
  bool webm = false;
  Element field;
  for (size_t at = ebml.data; at < ebml.end && ElementAt(head, at, ebml.end, field);
       at = field.end) {
    webm = webm ||
           (field.id == kDocType && head.compare(field.data, field.end - field.data, "webm") == 0);
  }
  Element segment;
  if (!webm || !ElementAt(head, ebml.end, head.size(), segment, true) || segment.id != kSegment) {
    return false;
  }
  // The Segment's elements up to the first Cluster: the Tags are among
  // them, whole.
  Element child;
  for (size_t at = segment.data; at < segment.end && ElementAt(head, at, segment.end, child);
       at = child.end) {
    if (child.id == kCluster || child.unknown_size) return false;
    if (child.id != kTags) continue;
    Element tag;
    for (size_t t = child.data; t < child.end && ElementAt(head, t, child.end, tag); t = tag.end) {
      if (tag.id == kTag && !tag.unknown_size && IsMarkTag(head, tag.data, tag.end)) return true;
    }
  }
  return false;
}

bool GifHasFilmMark(const std::string& head) {
  constexpr size_t kScreenEnd = 13;  // signature and screen descriptor
  if (head.size() < kScreenEnd || head.compare(0, 6, "GIF89a") != 0) return false;
  const auto flags = static_cast<uint8_t>(head[10]);
  const size_t palette_bytes = (flags & 0x80) ? 3u * (1u << ((flags & 0x07) + 1)) : 0;
  // Extension introducer, comment label, one sub-block of the mark, the
  // terminator.
  const std::string comment =
      std::string("\x21\xFE") + char(sizeof kFilmMark - 1) + kFilmMark + '\0';
  const size_t at = kScreenEnd + palette_bytes;
  return at <= head.size() && head.compare(at, comment.size(), comment) == 0;
}

bool HasFilmMark(int fd) {
  const std::string head = HeadOf(fd, kHeadBytes);
  return Mp4HasFilmMark(head) || WebmHasFilmMark(head) || GifHasFilmMark(head);
}

}  // namespace host
