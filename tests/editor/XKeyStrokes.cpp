#include <X11/Xlib.h>

#include <cstdlib>
#include <initializer_list>

void sendKeyStrokeToWindow(void* nativeWindow, unsigned long keySymbol)
{
    auto* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        std::abort();

    const auto window = reinterpret_cast<Window>(nativeWindow);
    XKeyEvent event{};
    event.display = display;
    event.window = window;
    event.root = DefaultRootWindow(display);
    event.subwindow = None;
    event.time = CurrentTime;
    event.same_screen = True;
    event.keycode = XKeysymToKeycode(display, keySymbol);

    for (const auto type : {KeyPress, KeyRelease})
    {
        event.type = type;
        XSendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask,
                   reinterpret_cast<XEvent*>(&event));
    }
    XCloseDisplay(display); // flushes the two events
}
