/* Measures a window program the way an operator meets it, under an X server with no window
 * manager: how long until its window is mapped, how much memory it then holds, and how long a
 * click on U2 takes to put its five bytes on a pty.
 *
 *   bench-driver startup TITLE -- COMMAND...
 *   bench-driver latency TITLE CLICKS OPEN -- COMMAND...   (OPEN 1: type the pty into the
 *                                                           port box and click Open first)
 *   bench-driver frozen TITLE -- COMMAND...                (the device stops reading; how long
 *                                                           until the error box appears)
 *
 * "@PTY@" in COMMAND is replaced by the pty's slave path. Results go to stdout, one
 * "name value" a line.
 */
#define _GNU_SOURCE
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

/* Control centres in window coordinates, from the tester's fixed layout. */
enum
{
    PORT_X = 309,
    PORT_Y = 26,
    OPEN_X = 311,
    OPEN_Y = 55
};
enum
{
    EDIT2_X = 107,
    EDIT2_Y = 42,
    BUTTON2_X = 107,
    BUTTON2_Y = 71
};

static Display *display;
static int rootX, rootY;
static int ptyMaster = -1, ptySlave = -1;
static char ptyPath[256];

static double now_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static pid_t program = -1;

static void die(const char *what)
{
    fprintf(stderr, "bench-driver: %s\n", what);
    if (program > 0)
        kill(program, SIGKILL);
    exit(1);
}

static void nap_ms(int ms)
{
    struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&t, NULL);
}

static int has_title(Window window, const char *title)
{
    char *name = NULL;
    int same = 0;
    if (XFetchName(display, window, &name) && name) {
        same = strcmp(name, title) == 0;
        XFree(name);
    }
    return same;
}

/* Waits for the next top-level window to be mapped, one titled `title` when it is given.
 * Returns the window, or 0 after `timeout_ms`. */
static Window wait_for_map(const char *title, int timeout_ms)
{
    const double deadline = now_ms() + timeout_ms;
    for (;;) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && (!title || has_title(event.xmap.window, title)))
                return event.xmap.window;
        }
        const double left = deadline - now_ms();
        if (left <= 0)
            return 0;
        struct pollfd p = {ConnectionNumber(display), POLLIN, 0};
        poll(&p, 1, (int)left + 1);
    }
}

static pid_t launch(char **command)
{
    for (char **arg = command; *arg; ++arg) {
        if (strcmp(*arg, "@PTY@") == 0)
            *arg = ptyPath;
    }
    const pid_t child = fork();
    if (child == 0) {
        execvp(command[0], command);
        _exit(127);
    }
    program = child;
    return child;
}

static void stop(pid_t child)
{
    kill(child, SIGTERM);
    waitpid(child, NULL, 0);
}

static long rss_kb(pid_t pid)
{
    char path[64], line[256];
    long kb = -1;
    snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
    FILE *status = fopen(path, "r");
    if (!status)
        return -1;
    while (fgets(line, sizeof line, status)) {
        if (sscanf(line, "VmRSS: %ld kB", &kb) == 1)
            break;
    }
    fclose(status);
    return kb;
}

static void locate(Window window)
{
    Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &rootX, &rootY,
                          &child);
}

static void click_at(int x, int y)
{
    XTestFakeMotionEvent(display, -1, rootX + x, rootY + y, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
}

static void press_key(KeySym symbol)
{
    const KeyCode code = XKeysymToKeycode(display, symbol);
    const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
    const int shifted = XkbKeycodeToKeysym(display, code, 0, 0) != symbol;
    if (shifted)
        XTestFakeKeyEvent(display, shift, True, CurrentTime);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    if (shifted)
        XTestFakeKeyEvent(display, shift, False, CurrentTime);
    XFlush(display);
}

static void select_all(void)
{
    const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
    XTestFakeKeyEvent(display, control, True, CurrentTime);
    press_key(XK_a);
    XTestFakeKeyEvent(display, control, False, CurrentTime);
    XFlush(display);
}

static void type_text(const char *text)
{
    for (; *text; ++text)
        press_key((KeySym)(unsigned char)*text);
}

/* Reads until `count` bytes arrived; returns how many did within `timeout_ms`. */
static int read_master(char *buffer, int count, int timeout_ms)
{
    int got = 0;
    const double deadline = now_ms() + timeout_ms;
    while (got < count) {
        const double left = deadline - now_ms();
        if (left <= 0)
            break;
        struct pollfd p = {ptyMaster, POLLIN, 0};
        if (poll(&p, 1, (int)left + 1) <= 0)
            continue;
        const ssize_t n = read(ptyMaster, buffer + got, (size_t)(count - got));
        if (n > 0)
            got += (int)n;
    }
    return got;
}

static void drain_master(void)
{
    char scratch[512];
    while (read(ptyMaster, scratch, sizeof scratch) > 0) {
    }
}

static int compare(const void *a, const void *b)
{
    const double x = *(const double *)a, y = *(const double *)b;
    return (x > y) - (x < y);
}

static void make_pty(void)
{
    if (openpty(&ptyMaster, &ptySlave, ptyPath, NULL, NULL) != 0)
        die("openpty failed");
    fcntl(ptyMaster, F_SETFL, fcntl(ptyMaster, F_GETFL) | O_NONBLOCK);
}

/* Starts the program and brings it to where U2 holds 12.5 and a link is open. */
static pid_t start_ready(const char *title, int open, char **command)
{
    const pid_t child = launch(command);
    const Window window = wait_for_map(title, 10000);
    if (!window)
        die("the window did not appear");
    nap_ms(500);
    locate(window);
    if (open) {
        click_at(PORT_X, PORT_Y);
        select_all(); /* the box may hold a preselected port */
        type_text(ptyPath);
        click_at(OPEN_X, OPEN_Y);
        nap_ms(300);
    }
    click_at(EDIT2_X, EDIT2_Y);
    type_text("12.5");
    nap_ms(200);
    return child;
}

int main(int argc, char **argv)
{
    int dashes = 1;
    while (dashes < argc && strcmp(argv[dashes], "--") != 0)
        ++dashes;
    if (argc < 4 || dashes >= argc - 1)
        die("usage: see the comment at the top of driver.c");
    const char *mode = argv[1];
    const char *title = argv[2];
    char **command = argv + dashes + 1;

    display = XOpenDisplay(NULL);
    if (!display)
        die("cannot open the X display");
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    make_pty();

    if (strcmp(mode, "startup") == 0) {
        const double started = now_ms();
        const pid_t child = launch(command);
        if (!wait_for_map(title, 10000))
            die("the window did not appear");
        const double mapped = now_ms();
        nap_ms(500);
        printf("startup_ms %.2f\nrss_kb %ld\n", mapped - started, rss_kb(child));
        stop(child);
        return 0;
    }

    if (strcmp(mode, "latency") == 0 && dashes == 5) {
        const int clicks = atoi(argv[3]);
        const pid_t child = start_ready(title, atoi(argv[4]), command);
        double *samples = calloc((size_t)clicks, sizeof *samples);
        drain_master();
        for (int i = 0; i < clicks; ++i) {
            char got[8];
            /* Alternate sides of the button, so that no two clicks make a double-click. */
            const int x = BUTTON2_X + (i % 2 ? 12 : -12);
            const double clicked = now_ms();
            click_at(x, BUTTON2_Y);
            const int n = read_master(got, 5, 2000);
            if (n != 5 || memcmp(got,
                                 "\x01"
                                 "12.5",
                                 5) != 0) {
                fprintf(stderr, "bench-driver: click %d put %d bytes on the line\n", i, n);
                die("a click did not put 01 31 32 2e 35 on the line");
            }
            samples[i] = (now_ms() - clicked) * 1000.0;
            /* Past the 50 ms of silence that the tester keeps after each message: a click
             * sooner would wait for it, and measure the pause, not the path to the line. */
            nap_ms(60);
            drain_master();
        }
        qsort(samples, (size_t)clicks, sizeof *samples, compare);
        printf("latency_us_median %.1f\nlatency_us_p90 %.1f\n", samples[clicks / 2],
               samples[clicks * 9 / 10]);
        free(samples);
        stop(child);
        return 0;
    }

    if (strcmp(mode, "frozen") == 0) {
        const pid_t child = start_ready(title, 1, command);
        tcflow(ptySlave, TCOOFF);
        XSync(display, True); /* forget earlier maps: the next one must be the error box */
        const double clicked = now_ms();
        click_at(BUTTON2_X, BUTTON2_Y);
        if (!wait_for_map(NULL, 10000))
            die("no error box appeared");
        printf("frozen_ms %.1f\n", now_ms() - clicked);
        press_key(XK_Return);
        tcflow(ptySlave, TCOON);
        stop(child);
        return 0;
    }
    die("unknown mode");
    return 1;
}
