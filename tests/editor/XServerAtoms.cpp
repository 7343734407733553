#include <X11/Xlib.h>

#include <initializer_list>

namespace
{
// A bare X server, as xvfb-run starts one, has not yet interned the window-manager atoms that
// JUCE looks up without creating; the first window would then be refused with BadAtom and end the
// test program. This connection interns them before JUCE connects and stays open for the whole
// run, because the server forgets its atoms whenever its last client disconnects.
struct WindowManagerAtoms
{
    WindowManagerAtoms()
    {
        if (display == nullptr)
            return;
        for (const auto* name : {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                                 "WM_CHANGE_STATE", "WM_STATE"})
            XInternAtom(display, name, False);
    }

    ~WindowManagerAtoms()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }

    Display* display = XOpenDisplay(nullptr);
};

const WindowManagerAtoms windowManagerAtoms;
} // namespace
