// What the program takes on its command line, for a caller that starts it
// (the Linux launcher) and wants to say beforehand how a word will be read.
#pragma once

// Whether `text` (zero-terminated, as DOS would hand it over: `\` for the
// host's `/`) is one of the program's speed words, which choose the typing
// speed; any other second parameter types at the middle speed.
bool IsSpeedKeyword(const char* text);
