// The two screens with which the program ends. Neither returns: both end
// the program with exit code 0.
#pragma once

// Two help pages, each left with the space key, in the console's start-up
// mode (no mode is set before them).
[[noreturn]] void ShowHelp();

// After the typing: asks for a key in the typing screen, closes
// ViewedFile, restores the underline cursor and the 80x25 colour mode and
// shows the banner and "Bye!".
[[noreturn]] void ShowFarewell();
