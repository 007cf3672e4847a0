/*
 * The entries of the form library that the system calls on its own: the
 * one window procedure of its controls, that of its message windows, and
 * the hook that gives a form keyboard navigation in a host's loop.
 */
#include "ui/BoundaryEntry.h"

#if defined(__x86_64__)
        boundary_entry ControlWindowProc, ControlWindowProcBody
        boundary_entry MessageWindowProc, MessageWindowProcBody
        boundary_entry DialogKeysHook, DialogKeysHookBody
#else
        boundary_entry _ControlWindowProc@16, _ControlWindowProcBody@16
        boundary_entry _MessageWindowProc@16, _MessageWindowProcBody@16
        boundary_entry _DialogKeysHook@12, _DialogKeysHookBody@12
#endif
