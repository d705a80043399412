// vantor-benchping: how long the application's GUI thread takes to answer.
//
//   vantor-benchping SECONDS [GAP_MS]
//
// Sends the application's window (the first shown top-level window that
// answers pings) a _NET_WM_PING every GAP_MS (default 20) for SECONDS, each
// once the one before was answered, and prints "pings <count> max <ms> p95
// <ms>": the application answers a ping from its GUI thread, so the longest
// wait is the longest the GUI did not answer. Times are on CLOCK_MONOTONIC.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/select.h>
#include <time.h>
#include <vector>

namespace {

long long nowUs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

bool answersPings(Display *display, Window window, Atom ping)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return false;
    Atom *protocols = nullptr;
    int count = 0;
    if (!XGetWMProtocols(display, window, &protocols, &count))
        return false;
    const bool found = std::find(protocols, protocols + count, ping) != protocols + count;
    XFree(protocols);
    return found;
}

Window findWindow(Display *display, Atom ping)
{
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(display, root, &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && !found; ++i)
            if (answersPings(display, children[i], ping))
                found = children[i];
        XFree(children);
    }
    return found;
}

// Waits for the answer to ping `serial`, at most `limitUs`; false without one.
bool awaitAnswer(Display *display, Atom ping, long serial, long long limitUs)
{
    const long long until = nowUs() + limitUs;
    while (nowUs() < until) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == ClientMessage && Atom(event.xclient.data.l[0]) == ping &&
                event.xclient.data.l[1] == serial)
                return true;
        }
        fd_set read;
        FD_ZERO(&read);
        FD_SET(ConnectionNumber(display), &read);
        timeval wait{0, 10000};
        select(ConnectionNumber(display) + 1, &read, nullptr, nullptr, &wait);
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: vantor-benchping SECONDS [GAP_MS]\n");
        return 2;
    }
    const long long seconds = std::atoll(argv[1]);
    const long gapMs = argc > 2 ? std::atol(argv[2]) : 20;
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "vantor-benchping: no X display\n");
        return 1;
    }
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    const Window window = findWindow(display, ping);
    if (!window) {
        std::fprintf(stderr, "vantor-benchping: no shown window answers pings\n");
        return 1;
    }
    // The answers go to the root window.
    XSelectInput(display, DefaultRootWindow(display), StructureNotifyMask | SubstructureNotifyMask);
    std::vector<double> waits;
    const long long end = nowUs() + seconds * 1000000;
    for (long serial = 1; nowUs() < end; ++serial) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(ping);
        event.xclient.data.l[1] = serial;
        event.xclient.data.l[2] = long(window);
        const long long sent = nowUs();
        XSendEvent(display, window, False, NoEventMask, &event);
        XFlush(display);
        if (!awaitAnswer(display, ping, serial, 120 * 1000000LL)) {
            std::printf("pings %zu unanswered after 120 s\n", waits.size());
            return 1;
        }
        waits.push_back(double(nowUs() - sent) / 1000.0);
        timespec gap{gapMs / 1000, (gapMs % 1000) * 1000000L};
        nanosleep(&gap, nullptr);
    }
    std::vector<double> sorted = waits;
    std::sort(sorted.begin(), sorted.end());
    const double p95 = sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, sorted.size() * 95 / 100)];
    std::printf("pings %zu max %.1f p95 %.1f\n", sorted.size(), sorted.empty() ? 0 : sorted.back(), p95);
    XCloseDisplay(display);
    return 0;
}
