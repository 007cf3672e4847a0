#pragma once
// A modal window that a system call shows and runs with its own loop (a
// COM property frame), made modal to a window of ours the way this
// library's own modal windows are: while it is up, owner and the thread's
// other windows take no input; owner is enabled again as soon as that
// window starts to go, before it hides, so that the activation comes back
// to owner instead of passing to another program's window.
//
// The system's own handling of the owner is not relied on: a frame may
// take the owner it is given or none, disable it or not, and it enables
// again only what it disabled itself.

#include <windows.h>

#include <functional>

// Runs show, which returns once its window has gone. The window watched is
// the first top-level window of the thread that show shows. What show
// throws passes, with the windows enabled again. Ended from outside
// (EndModalLoops) the window is cancelled and EAbort follows; while the
// loops are being ended EAbort comes at once.
void RunSystemModal(HWND owner, const std::function<void()>& show);
