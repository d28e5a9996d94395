// Plug-in hosts install an X error handler of their own; without one, Xlib ends
// the process at the first error, and the plug-in's window code makes some
// (asking for properties that only a window manager defines, for example).

#include "x_errors.h"

#include <X11/Xlib.h>

namespace velatone::host
{
namespace
{
    int ignoreError (Display*, XErrorEvent*) { return 0; }
} // namespace

void installHostXErrorHandler() { XSetErrorHandler (ignoreError); }
} // namespace velatone::host
