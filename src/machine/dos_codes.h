// The codes of DOS that the program, its run-time and the simulated DOS
// share: the error codes a service answers with the carry set, the answer
// of a long-name service that the host does not offer, and the handles DOS
// opens for every program. Part of the machine interface: every machine's
// DOS answers with these.
#pragma once

#include <cstdint>

// Error codes, in AX with the carry set.
constexpr uint16_t kErrorInvalidFunction = 1;
constexpr uint16_t kErrorFileNotFound = 2;
constexpr uint16_t kErrorPathNotFound = 3;
constexpr uint16_t kErrorTooManyOpenFiles = 4;
constexpr uint16_t kErrorAccessDenied = 5;
constexpr uint16_t kErrorInvalidHandle = 6;
// A buffer the machine cannot reach (on the simulated PC: not inside a
// registered buffer): DOS's "memory block address invalid".
constexpr uint16_t kErrorBadAddress = 9;
constexpr uint16_t kErrorInvalidAccess = 12;
constexpr uint16_t kErrorInvalidDrive = 15;
constexpr uint16_t kErrorRemoveCurrentDirectory = 16;
constexpr uint16_t kErrorNotSameDevice = 17;
constexpr uint16_t kErrorNoMoreFiles = 18;
constexpr uint16_t kErrorSharingViolation = 32;
constexpr uint16_t kErrorFileExists = 80;

// What a long-name function (AH = 71h) answers, with the carry set, on a
// host that does not offer it. Never an error: the caller falls back.
constexpr uint16_t kNotSupported = 0x7100;

// The handles DOS opens for every program: input, output, error,
// auxiliary and printer. A program never closes them.
constexpr uint16_t kStandardInput = 0;
constexpr uint16_t kStandardOutput = 1;
constexpr uint16_t kLastStandardHandle = 4;
