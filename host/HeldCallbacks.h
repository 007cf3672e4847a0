#pragma once
// Host callbacks that arrive while a question of the plug-in is open.
//
// A message box, a file dialog or the camera window runs a message loop,
// and a host may call the plug-in from it (it changes its selection by
// itself, say) although its windows take no input meanwhile. Such a call
// must not run inside the handler that asked the question: it would change
// the element on show before the answer is acted on. So it is held, and
// runs from a message posted once the outermost modal loop of the plug-in
// has ended, after that handler has returned.
//
// Of several held selection changes only the last is kept (each reads the
// host's selection when it runs, so the last is what matters); a click is
// never dropped (one click right after another is the same click); held
// calls run in the order they arrived, each guarded like a callback.

// The body of a host callback.
using THostCallbackBody = void (*)();

// Runs body now, guarded, unless a modal loop of the plug-in is running or
// earlier calls are still held: then it is held. onlyLatest drops the
// earlier held calls of the same body. While callbacks are shut (the
// plug-in unloads or has unloaded) the call is dropped.
void RunOrHold(THostCallbackBody body, bool onlyLatest);

// The plug-in loads: callbacks run (or are held) from now on.
void OpenCallbacks();

// The plug-in unloads: from now on every callback is dropped, neither run
// nor held, and the calls still held are forgotten. The unload's own boxes
// (the main window posts its pending edits as it goes) run message loops
// in which the host may still call; nothing may be made anew for them.
void ShutCallbacks();

// Whether callbacks are shut (from the unload to the next load).
bool CallbacksShut();

// Destroys the window that delivers held calls, once no box of the
// plug-in can open any more (after the main window has gone).
void DestroyCallbackRunner();
