#include "Backend.h"

#include <gdk/gdk.h>

void ChooseBackend()
{
    // A Wayland session usually has an X11 display beside it, and only there
    // does RandR list the monitor's modes and can the window stay on top and
    // be centred.
    // Chosen here rather than through GDK_BACKEND, which the game would inherit.
    gdk_set_allowed_backends("x11,*");
}
