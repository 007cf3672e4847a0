#pragma once
// The two exports of the camera library. Plain C functions: no object and
// no exception crosses them. The caller's thread must have COM initialised
// (the library initialises no apartment of its own) and is the thread that
// runs the camera window.

#ifdef __cplusplus
extern "C" {
#endif

// Always 1: the library version that callers accept.
int VersionCamara(void);

// Shows the camera window modally for the picture file at path (a
// zero-terminated narrow string in the system's ANSI code page) and
// returns 1 when a picture was saved there, 0 otherwise. Returns once the
// window has closed and has been released. A null path shows nothing and
// returns 0.
unsigned char MuestraCamara(const char* path);

#ifdef __cplusplus
}
#endif
