/*
 * Splits the configuration text into lines and fills a DriverConfig and the key script of a
 * DriverState from them. ParseDriverConfig sets the defaults first, then hands each line to
 * ParseLine, which picks the handler by prefix and passes the value to the number, name or key
 * parsers. The pieces are Text views into the caller's buffer, so nothing here relies on a
 * terminating zero in the input. The first line refused ends the parse, and what earlier lines
 * stored stays in place.
 */
#include "driver_config.h"

#include "key_names.h"

namespace {

struct Text {
  const char* at;
  uint16_t length;
};

// The length test comes before the character test because `line` has no terminating zero. `rest`
// may come out empty, and is set only on a match.
bool StartsWith(Text line, const char* prefix, Text& rest) {
  uint16_t i = 0;
  for (; prefix[i] != '\0'; ++i) {
    if (i >= line.length || line.at[i] != prefix[i]) return false;
  }
  rest = Text{line.at + i, static_cast<uint16_t>(line.length - i)};
  return true;
}

constexpr uint32_t kTicksPerDay = 0x1800B0;

// A number below `limit` in the base; false for anything else.
bool ParseNumber32(Text text, uint8_t base, uint32_t limit, uint32_t& value) {
  if (text.length == 0) return false;
  uint32_t number = 0;
  for (uint16_t i = 0; i < text.length; ++i) {
    const char c = text.at[i];
    uint8_t digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint8_t>(c - '0');
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = static_cast<uint8_t>(c - 'A' + 10);
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = static_cast<uint8_t>(c - 'a' + 10);
    } else {
      return false;
    }
    if (digit >= base) return false;
    // Cannot overflow: `number` is still below `limit`, at most 1800B0h here, so times 16 it fits
    // in 32 bits.
    number = number * base + digit;
    if (number >= limit) return false;
  }
  value = number;
  return true;
}

// The limit excludes FFFFh itself, so a parsed tick can never equal kNoTick.
bool ParseNumber(Text text, uint8_t base, uint16_t& value) {
  uint32_t number = 0;
  if (!ParseNumber32(text, base, 0xFFFF, number)) return false;
  value = static_cast<uint16_t>(number);
  return true;
}

void CopyName(Text text, char* name, uint16_t capacity) {
  uint16_t i = 0;
  for (; i < text.length && i + 1 < capacity; ++i) name[i] = text.at[i];
  name[i] = '\0';
}

// One item of a key list: KEY or KEY@TICK (KEY may itself be '@').
bool ParseKey(Text item, ScriptKey& key) {
  key.at_tick = kNoTick;
  uint16_t name_length = item.length;
  // Searches from the end and stops before index 0, so a leading '@' stays part of the name. "@@5"
  // splits at index 1 into key '@' and tick 5; a lone "@" never enters the loop and stays untimed.
  for (uint16_t i = item.length; i-- > 1;) {
    if (item.at[i] == '@') {
      if (!ParseNumber(Text{item.at + i + 1, static_cast<uint16_t>(item.length - i - 1)}, 10,
                       key.at_tick)) {
        return false;
      }
      name_length = i;
      break;
    }
  }
  return KeyWordByName(item.at, name_length, key.key_word);
}

// Keys are appended at key_count, which grows only after an item parses. An empty item between
// commas fails as an unknown name, while an empty list adds nothing.
bool ParseKeyList(Text list, DriverState& state) {
  uint16_t start = 0;
  while (start < list.length) {
    uint16_t end = start;
    while (end < list.length && list.at[end] != ',') ++end;
    if (state.key_count == kMaxScriptKeys) return false;
    if (!ParseKey(Text{list.at + start, static_cast<uint16_t>(end - start)},
                  state.keys[state.key_count])) {
      return false;
    }
    ++state.key_count;
    start = static_cast<uint16_t>(end + 1);
  }
  return true;
}

bool ParseLine(Text line, DriverConfig& config, DriverState& state) {
  Text value;
  if (line.length == 0) return true;
  if (StartsWith(line, "program=", value)) {
    CopyName(value, config.program, sizeof config.program);
    return true;
  }
  if (StartsWith(line, "tail=", value)) {
    // The length byte, 126 characters and the final 0Dh fill the 128 bytes exactly.
    if (value.length > 126) return false;
    config.command_tail[0] = static_cast<uint8_t>(value.length);
    for (uint16_t i = 0; i < value.length; ++i) {
      config.command_tail[1 + i] = static_cast<uint8_t>(value.at[i]);
    }
    config.command_tail[1 + value.length] = 0x0D;
    return true;
  }
  if (StartsWith(line, "keys=", value)) return ParseKeyList(value, state);
  if (StartsWith(line, "windows=", value)) return ParseNumber(value, 16, config.windows_version);
  if (StartsWith(line, "start=", value)) {
    config.has_start_ticks = 1;
    return ParseNumber32(value, 10, kTicksPerDay, config.start_ticks);
  }
  if (StartsWith(line, "mode=", value)) {
    uint32_t mode = 0;
    // The limit keeps bit 7 clear, which INT 10h would take as a request not to clear the screen.
    if (!ParseNumber32(value, 16, 0x80, mode)) return false;
    config.start_mode = static_cast<uint8_t>(mode);
    return true;
  }
  if (StartsWith(line, "attrib=", value)) {
    if (config.attribute_setting_count == kMaxAttributeSettings) return false;
    uint16_t comma = 0;
    while (comma < value.length && value.at[comma] != ',') ++comma;
    if (comma == value.length) return false;
    AttributeSetting& setting = config.attribute_settings[config.attribute_setting_count++];
    CopyName(Text{value.at, comma}, setting.name, sizeof setting.name);
    return ParseNumber(Text{value.at + comma + 1, static_cast<uint16_t>(value.length - comma - 1)},
                       16, setting.attributes);
  }
  return false;
}

}  // namespace

// Expects `config` and `state` zeroed by the caller: the counts start from what they hold, and the
// program check at the end reads program[0] even if no line set it.
bool ParseDriverConfig(const char* text, uint16_t length, DriverConfig& config,
                       DriverState& state) {
  config.command_tail[0] = 0;
  config.command_tail[1] = 0x0D;
  config.start_mode = 3;
  uint16_t start = 0;
  while (start < length) {
    // Either character ends a line, so CR LF yields an extra empty line, which ParseLine accepts.
    uint16_t end = start;
    while (end < length && text[end] != '\r' && text[end] != '\n') ++end;
    if (!ParseLine(Text{text + start, static_cast<uint16_t>(end - start)}, config, state)) {
      return false;
    }
    start = static_cast<uint16_t>(end + 1);
  }
  return config.program[0] != '\0';
}
