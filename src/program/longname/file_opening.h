// Opening and creating the file a record names through the long-name open
// (716Ch), and the plain open of a text record once the host has answered
// that 716Ch is not supported.
#pragma once

#include <cstdint>

#include "program/runtime/records.h"

namespace longname {

// Action codes of 716Ch.
constexpr uint16_t kOpenExisting = 0x0001;  // fails when the file is absent
constexpr uint16_t kCreateNew = 0x0010;     // fails with 80 when it is present

// Opens or creates the record's file with `action`. A record file's
// sharing is chosen from the access bits of FileModeSetting (read: deny
// write; write: deny read; read and write: deny both), and
// FileModeSetting is given back afterwards; a text record's open mode is
// FileModeSetting as the caller set it. An AliasHint other than 0 asks the
// host to build the short alias with that number, and is then 0 whatever
// the outcome.
// Returns false only when the host answered "not supported": the record is
// then untouched and PendingIoResult is 0. Otherwise true, with the handle,
// the mode (ModeInOut, or for a text record ModeInput / ModeOutput by the
// access) and `size` in the record on success, and the DOS error in
// PendingIoResult on failure (80, file exists, reported as 5).
bool ExtendedOpen(FileRecord& record, uint16_t size, uint16_t action);
bool ExtendedOpen(TextFileRecord& record, uint16_t size, uint16_t action);

// Opens a text record's file with the plain services, with the access bits
// of FileModeSetting alone (the caller restores the whole byte): ModeInput
// and ModeInOut (append) open the existing file (3Dh), ModeOutput creates
// or truncates it (3Ch, no attributes); any other mode does nothing.
// Returns 0 with the handle in the record, or the DOS error code with the
// record untouched. The record's mode is left as it was.
uint16_t PlainOpen(TextFileRecord& record);

}  // namespace longname
