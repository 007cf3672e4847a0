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
// earlier held calls of the same body.
void RunOrHold(THostCallbackBody body, bool onlyLatest);

// Forgets the held calls and destroys the window that delivers them
// (before the plug-in unloads).
void DropHeldCallbacks();
