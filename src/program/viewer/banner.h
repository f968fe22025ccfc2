// The two-line banner at the top of the first help page and of the
// farewell screen.
#pragma once

#include <cstdint>

// The characters the banner lines are mostly made of, taken by position:
// A-Z, a-z, the accented small letter A2h of code page 437, and a space.
constexpr char BannerAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    "abcdefghijklmnopqrstuvwxyz"
    "\xA2 ";
static_assert(sizeof(BannerAlphabet) - 1 == 54, "54 characters");

// The title line in colour 9, with the version between the marks AFh AFh
// AFh and AEh AEh AEh; ends with ConsoleEndLine.
void WriteBannerTitle();
// The credit line in colour 10; ends with ConsoleEndLine.
void WriteBannerCredit();
