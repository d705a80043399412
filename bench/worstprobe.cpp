// vantor-worstprobe: how long the application's GUI thread takes to answer.
//
//   vantor-worstprobe ping PID [COUNT] [TIMEOUT_MS]
//
// Sends the window manager's ping (_NET_WM_PING) to the top-level window of
// process PID on $DISPLAY COUNT times, one after the other, and prints
// "ping <ms>" for each answer ("ping timeout" after TIMEOUT_MS). The
// application answers a ping from its GUI thread's event loop, so the time
// is how long that loop took to come round, with whatever it had queued.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <time.h>

namespace {

long long nowUs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

long processOf(Display *display, Window window, Atom pidAtom)
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success &&
        data && items == 1 && format == 32)
        pid = static_cast<long>(*reinterpret_cast<unsigned long *>(data));
    if (data)
        XFree(data);
    return pid;
}

// The first mapped child of the root that belongs to the process.
Window windowOf(Display *display, long pid)
{
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count))
        return 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable &&
            processOf(display, children[i], pidAtom) == pid)
            found = children[i];
    }
    if (children)
        XFree(children);
    return found;
}

// One ping: the answer's time in microseconds, or -1 after the timeout.
long long ping(Display *display, Window window, unsigned long stamp, int timeoutMs)
{
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom pingAtom = XInternAtom(display, "_NET_WM_PING", False);
    const Window root = DefaultRootWindow(display);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(pingAtom);
    event.xclient.data.l[1] = static_cast<long>(stamp);
    event.xclient.data.l[2] = static_cast<long>(window);
    const long long start = nowUs();
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    const long long end = start + timeoutMs * 1000LL;
    for (;;) {
        while (XPending(display)) {
            XEvent answer;
            XNextEvent(display, &answer);
            // The answer comes back to the root window with the same stamp.
            if (answer.type == ClientMessage && answer.xclient.window == root &&
                answer.xclient.message_type == protocols &&
                static_cast<Atom>(answer.xclient.data.l[0]) == pingAtom &&
                static_cast<unsigned long>(answer.xclient.data.l[1]) == stamp)
                return nowUs() - start;
        }
        const long long left = end - nowUs();
        if (left <= 0)
            return -1;
        pollfd descriptor{ConnectionNumber(display), POLLIN, 0};
        poll(&descriptor, 1, static_cast<int>(left / 1000) + 1);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3 || std::strcmp(argv[1], "ping") != 0) {
        std::fprintf(stderr, "usage: vantor-worstprobe ping PID [COUNT] [TIMEOUT_MS]\n");
        return 2;
    }
    const long pid = std::atol(argv[2]);
    const int count = argc > 3 ? std::atoi(argv[3]) : 1;
    const int timeoutMs = argc > 4 ? std::atoi(argv[4]) : 30000;
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "vantor-worstprobe: cannot open the X display\n");
        return 1;
    }
    setvbuf(stdout, nullptr, _IOLBF, 0);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    const Window window = windowOf(display, pid);
    if (!window) {
        std::fprintf(stderr, "vantor-worstprobe: process %ld has no window on the display\n", pid);
        XCloseDisplay(display);
        return 1;
    }
    int result = 0;
    for (int i = 0; i < count; ++i) {
        // A stamp of its own, so that a late answer to an earlier ping never counts.
        const unsigned long stamp = static_cast<unsigned long>(nowUs() / 1000 + i) & 0xffffffffUL;
        const long long us = ping(display, window, stamp, timeoutMs);
        if (us < 0) {
            std::printf("ping timeout\n");
            result = 1;
        } else {
            std::printf("ping %.1f\n", us / 1000.0);
        }
    }
    XCloseDisplay(display);
    return result;
}
