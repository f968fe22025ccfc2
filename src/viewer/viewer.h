// The typing viewer's main routine.
#pragma once

[[noreturn]] void ViewerMain();
