// The command-line keywords that choose the speed, in the order they are
// compared. Case matters, so both cases are listed.
#pragma once

#include "program/viewer/pacing.h"

struct SpeedKeyword {
  const char* text;
  Speed speed;
};

constexpr SpeedKeyword kSpeedKeywords[] = {
    {"m", SpeedMiddle},  {"M", SpeedMiddle},  {"-m", SpeedMiddle},  {"-M", SpeedMiddle},
    {"/m", SpeedMiddle}, {"/M", SpeedMiddle}, {"\\m", SpeedMiddle}, {"\\M", SpeedMiddle},
    {"f", SpeedFast},    {"F", SpeedFast},    {"-f", SpeedFast},    {"-F", SpeedFast},
    {"/f", SpeedFast},   {"/F", SpeedFast},   {"\\f", SpeedFast},   {"\\F", SpeedFast},
    {"s", SpeedSlow},    {"S", SpeedSlow},    {"-s", SpeedSlow},    {"-S", SpeedSlow},
    {"/s", SpeedSlow},   {"/S", SpeedSlow},   {"\\s", SpeedSlow},   {"\\S", SpeedSlow},
};
static_assert(sizeof(kSpeedKeywords) / sizeof(kSpeedKeywords[0]) == 24, "24 keywords");
