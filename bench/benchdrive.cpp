// vantor-benchdrive: start-up stamps and real input for the benchmark.
//
//   vantor-benchdrive exec -- PROGRAM [ARGS...]
//       prints "exec <microseconds>" and replaces itself by the program, so
//       that the program's start is stamped on the same clock as its phases
//   vantor-benchdrive locate [TIMEOUT_MS]
//       waits for the benchmark panel's two marker frames on the X display
//       and prints "map <sx> <sy> <ox> <oy>" (screen = o + s * canvas)
//   vantor-benchdrive press COUNT GAP_MS
//       clicks the panel's first button COUNT times, about GAP_MS apart,
//       printing "press <microseconds>" as each press goes out
//   vantor-benchdrive drag COUNT GAP_MS
//       drags the panel's first fader down and up in turns, printing
//       "drag <microseconds>" as the first move of each drag goes out
//   vantor-benchdrive resize COUNT GAP_MS
//       resizes the window that shows the panel (the largest window inside
//       the application's, innermost: the QML view's) to nine tenths of its
//       size and back in turns, COUNT times, then to its size, printing
//       "resize <microseconds>" as each request goes out. The application's
//       own window keeps its fixed size; the X server carries the request
//       out at once (no window manager), and the view answers it as it
//       answers any change of its size: the panel is scaled again.
//
// Times are on the system's monotonic clock (CLOCK_MONOTONIC). Input goes to
// the X server of $DISPLAY through its XTEST extension, so the application
// receives it as it receives a user's mouse.

#include "BenchPanelGenerator.h"

#include <QRectF>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <random>
#include <time.h>
#include <unistd.h>

namespace {

long long nowUs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

void sleepMs(int ms)
{
    timespec wait{ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&wait, nullptr);
}

// The three XTEST calls, looked up at run time: only the library itself
// (libXtst.so.6) needs to be present, not its development files.
struct XTest
{
    using MotionFn = int (*)(Display *, int, int, int, unsigned long);
    using ButtonFn = int (*)(Display *, unsigned int, Bool, unsigned long);
    MotionFn motion = nullptr;
    ButtonFn button = nullptr;

    bool load()
    {
        void *library = dlopen("libXtst.so.6", RTLD_NOW);
        if (!library)
            return false;
        motion = reinterpret_cast<MotionFn>(dlsym(library, "XTestFakeMotionEvent"));
        button = reinterpret_cast<ButtonFn>(dlsym(library, "XTestFakeButtonEvent"));
        return motion && button;
    }
};

struct Mapping
{
    double sx = 1, sy = 1, ox = 0, oy = 0;
    int x(double canvasX) const { return int(ox + sx * canvasX + 0.5); }
    int y(double canvasY) const { return int(oy + sy * canvasY + 0.5); }
};

struct Box
{
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool found() const { return right >= 0; }
    double centreX() const { return (left + right) / 2.0; }
    double centreY() const { return (top + bottom) / 2.0; }
};

unsigned long rgbFromHex(const char *hex)
{
    return std::strtoul(hex + 1, nullptr, 16);
}

int shiftOf(unsigned long mask)
{
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// Finds the two marker colours on the whole screen.
bool findMarkers(Display *display, Box *first, Box *second)
{
    Window root = DefaultRootWindow(display);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, root, &attributes);
    XImage *image = XGetImage(display, root, 0, 0, unsigned(attributes.width), unsigned(attributes.height),
                              AllPlanes, ZPixmap);
    if (!image)
        return false;
    const unsigned long wantFirst = rgbFromHex(BenchPanelGenerator::MarkerTopLeftColour);
    const unsigned long wantSecond = rgbFromHex(BenchPanelGenerator::MarkerBottomRightColour);
    const int rs = shiftOf(image->red_mask), gs = shiftOf(image->green_mask), bs = shiftOf(image->blue_mask);
    *first = Box();
    *second = Box();
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            const unsigned long rgb = (((pixel & image->red_mask) >> rs) << 16) |
                                      (((pixel & image->green_mask) >> gs) << 8) |
                                      ((pixel & image->blue_mask) >> bs);
            Box *box = rgb == wantFirst ? first : rgb == wantSecond ? second : nullptr;
            if (!box)
                continue;
            box->left = std::min(box->left, x);
            box->right = std::max(box->right, x);
            box->top = std::min(box->top, y);
            box->bottom = std::max(box->bottom, y);
        }
    }
    XDestroyImage(image);
    return first->found() && second->found();
}

bool locate(Display *display, int timeoutMs, Mapping *mapping)
{
    const QRectF a = BenchPanelGenerator::markerTopLeftRect();
    const QRectF b = BenchPanelGenerator::markerBottomRightRect();
    const long long end = nowUs() + timeoutMs * 1000LL;
    Box first, second;
    while (!findMarkers(display, &first, &second)) {
        if (nowUs() > end)
            return false;
        sleepMs(200);
    }
    mapping->sx = (second.centreX() - first.centreX()) / (b.center().x() - a.center().x());
    mapping->sy = (second.centreY() - first.centreY()) / (b.center().y() - a.center().y());
    mapping->ox = first.centreX() - mapping->sx * a.center().x();
    mapping->oy = first.centreY() - mapping->sy * a.center().y();
    return mapping->sx > 0 && mapping->sy > 0;
}

int usage()
{
    std::fprintf(stderr, "usage: vantor-benchdrive exec -- PROGRAM [ARGS...] | locate [TIMEOUT_MS] | "
                         "press COUNT GAP_MS | drag COUNT GAP_MS | resize COUNT GAP_MS\n");
    return 2;
}

// The area of a window that is shown, 0 for one that is not.
long shownArea(Display *display, Window window, XWindowAttributes *attributes)
{
    if (!XGetWindowAttributes(display, window, attributes) || attributes->map_state != IsViewable)
        return 0;
    return long(attributes->width) * attributes->height;
}

// From the largest shown top-level window down through its largest shown
// child at every level: the innermost window of the largest area.
Window viewWindow(Display *display, XWindowAttributes *found)
{
    Window window = DefaultRootWindow(display);
    Window result = 0;
    for (int depth = 0; depth < 16; ++depth) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count))
            break;
        Window largest = 0;
        long largestArea = 0;
        XWindowAttributes attributes{};
        for (unsigned int i = 0; i < count; ++i) {
            const long area = shownArea(display, children[i], &attributes);
            if (area > largestArea) {
                largestArea = area;
                largest = children[i];
                *found = attributes;
            }
        }
        if (children)
            XFree(children);
        if (!largest)
            break;
        result = window = largest;
    }
    return result;
}

int resize(Display *display, int count, int gapMs)
{
    XWindowAttributes attributes{};
    const Window view = viewWindow(display, &attributes);
    if (!view) {
        std::fprintf(stderr, "vantor-benchdrive: no shown window to resize\n");
        return 1;
    }
    const int width = attributes.width;
    const int height = attributes.height;
    for (int i = 0; i <= count; ++i) {
        const bool smaller = i < count && i % 2 == 0;
        std::printf("resize %lld\n", nowUs());
        XResizeWindow(display, view, unsigned(smaller ? width * 9 / 10 : width),
                      unsigned(smaller ? height * 9 / 10 : height));
        XFlush(display);
        if (i < count)
            sleepMs(gapMs);
    }
    XSync(display, False);
    return 0;
}

// A pause of gap to twice gap, so that the actions do not fall into step
// with the application's timers.
int jittered(std::mt19937 &random, int gapMs)
{
    return gapMs + int(random() % unsigned(std::max(1, gapMs)));
}

void click(Display *display, const XTest &xtest, int x, int y)
{
    xtest.motion(display, -1, x, y, 0);
    XSync(display, False);
    sleepMs(30);
    std::printf("press %lld\n", nowUs());
    xtest.button(display, 1, True, 0);
    XFlush(display);
    sleepMs(40);
    xtest.button(display, 1, False, 0);
    XFlush(display);
}

// One drag of the fader's knob from its centre by `distance` canvas units.
void drag(Display *display, const XTest &xtest, const Mapping &map, double knobX, double knobY,
          double distance)
{
    xtest.motion(display, -1, map.x(knobX), map.y(knobY), 0);
    XSync(display, False);
    sleepMs(30);
    xtest.button(display, 1, True, 0);
    XSync(display, False);
    sleepMs(60);
    const int steps = 8;
    for (int step = 1; step <= steps; ++step) {
        if (step == 1)
            std::printf("drag %lld\n", nowUs());
        xtest.motion(display, -1, map.x(knobX), map.y(knobY + distance * step / steps), 0);
        XFlush(display);
        sleepMs(16);
    }
    sleepMs(30);
    xtest.button(display, 1, False, 0);
    XFlush(display);
}

int drive(Display *display, int argc, char **argv)
{
    const char *command = argv[1];
    const bool isLocate = std::strcmp(command, "locate") == 0;
    Mapping map;
    if (!locate(display, isLocate && argc > 2 ? std::atoi(argv[2]) : 20000, &map)) {
        std::fprintf(stderr, "vantor-benchdrive: the panel's markers are not on the screen\n");
        return 1;
    }
    if (isLocate) {
        std::printf("map %.4f %.4f %.1f %.1f\n", map.sx, map.sy, map.ox, map.oy);
        return 0;
    }
    if (argc < 4)
        return usage();
    const int count = std::atoi(argv[2]);
    const int gapMs = std::atoi(argv[3]);
    if (std::strcmp(command, "resize") == 0)
        return resize(display, count, gapMs);
    XTest xtest;
    if (!xtest.load()) {
        std::fprintf(stderr, "vantor-benchdrive: libXtst.so.6 is missing\n");
        return 1;
    }
    std::mt19937 random(12345);
    if (std::strcmp(command, "press") == 0) {
        const QRectF button = BenchPanelGenerator::pressButtonRect();
        for (int i = 0; i < count; ++i) {
            click(display, xtest, map.x(button.center().x()), map.y(button.center().y()));
            sleepMs(jittered(random, gapMs));
        }
    } else if (std::strcmp(command, "drag") == 0) {
        // The knob starts at the top (the fader's maximum, which the
        // simulator reports until it is told otherwise).
        const QRectF slider = BenchPanelGenerator::dragSliderRect();
        const double knobX = slider.center().x();
        double knobY = slider.top() + slider.width() / 2;
        const double distance = slider.height() / 6;
        for (int i = 0; i < count; ++i) {
            const double move = i % 2 == 0 ? distance : -distance;
            drag(display, xtest, map, knobX, knobY, move);
            knobY += move;
            sleepMs(jittered(random, gapMs));
        }
    } else {
        return usage();
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return usage();
    const char *command = argv[1];
    if (std::strcmp(command, "exec") == 0) {
        int first = 2;
        if (first < argc && std::strcmp(argv[first], "--") == 0)
            ++first;
        if (first >= argc)
            return usage();
        std::printf("exec %lld\n", nowUs());
        std::fflush(stdout);
        execvp(argv[first], argv + first);
        std::perror("vantor-benchdrive: exec");
        return 127;
    }

    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "vantor-benchdrive: cannot open the X display\n");
        return 1;
    }
    setvbuf(stdout, nullptr, _IOLBF, 0);
    const int result = drive(display, argc, argv);
    XCloseDisplay(display);
    return result;
}
