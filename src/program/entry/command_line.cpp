/*
 * Compares a word with the entries of kSpeedKeywords, case-sensitively, and accepts only a match
 * of full length.
 */
#include "program/entry/command_line.h"

#include "program/viewer/speed_keywords.h"

bool IsSpeedKeyword(const char* text) {
  for (const SpeedKeyword& keyword : kSpeedKeywords) {
    const char* a = keyword.text;
    const char* b = text;
    while (*a != '\0' && *a == *b) {
      ++a;
      ++b;
    }
    if (*a == '\0' && *b == '\0') return true;
  }
  return false;
}
