/* Start-up time of a program to its first mapped window, seen from outside by an X client,
 * and its peak resident memory once idle.
 * Usage: bench_startup RUNS PROGRAM [ARGS...] [-- PROGRAM [ARGS...]]...
 * Up to four programs are started in turn, one run each, so that all see the same load of a
 * shared machine. Prints "startup_ms" and "peak_rss_mib", each followed by the medians of every
 * program in the order given. */

#define _GNU_SOURCE
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

extern char** environ;

enum { max_programs = 4 };

static double now_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static int compare(const void* a, const void* b)
{
    const double x = *(const double*)a, y = *(const double*)b;
    return (x > y) - (x < y);
}

static double median(double* values, int count)
{
    qsort(values, count, sizeof *values, compare);
    return count % 2 ? values[count / 2] : (values[count / 2 - 1] + values[count / 2]) / 2;
}

static double peak_rss_mib(pid_t pid)
{
    char path[64], line[256];
    snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
    FILE* status = fopen(path, "r");
    double kib = 0;
    while (status && fgets(line, sizeof line, status)) {
        if (strncmp(line, "VmHWM:", 6) == 0)
            kib = atof(line + 6);
    }
    if (status)
        fclose(status);
    return kib / 1024.0;
}

/* One run of a program: the time to its first mapped window, and its peak memory once idle. */
static int run_once(char* argv[], double* startup, double* memory)
{
    xcb_connection_t* x = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(x)) {
        fprintf(stderr, "no X display\n");
        return -1;
    }
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x);

    /* The program's own output would mix with the figures. */
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    const double start = now_ms();
    if (posix_spawn(&pid, argv[0], &quiet, NULL, argv, environ) != 0) {
        perror("posix_spawn");
        return -1;
    }
    xcb_generic_event_t* event;
    while ((event = xcb_wait_for_event(x))) {
        const int mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
        free(event);
        if (mapped)
            break;
    }
    *startup = now_ms() - start;
    posix_spawn_file_actions_destroy(&quiet);
    usleep(500 * 1000); /* idle */
    *memory = peak_rss_mib(pid);
    kill(pid, SIGTERM);
    waitpid(pid, NULL, 0);
    xcb_disconnect(x);
    return 0;
}

int main(int argc, char* argv[])
{
    if (argc < 3) {
        fprintf(stderr, "usage: %s RUNS PROGRAM [ARGS...] [-- PROGRAM [ARGS...]]\n", argv[0]);
        return 2;
    }
    const int runs = atoi(argv[1]);
    char** programs[max_programs] = {argv + 2};
    int count = 1;
    for (int i = 2; i < argc; ++i) {
        if (strcmp(argv[i], "--") == 0 && count < max_programs && i + 1 < argc) {
            argv[i] = NULL; /* ends the argument list of the program before */
            programs[count++] = argv + i + 1;
        }
    }
    double* startup[max_programs];
    double* memory[max_programs];
    for (int p = 0; p < count; ++p) {
        startup[p] = calloc(runs, sizeof(double));
        memory[p] = calloc(runs, sizeof(double));
    }
    for (int run = 0; run < runs; ++run)
        for (int p = 0; p < count; ++p)
            if (run_once(programs[p], &startup[p][run], &memory[p][run]) != 0)
                return 1;
    printf("startup_ms");
    for (int p = 0; p < count; ++p)
        printf(" %.1f", median(startup[p], runs));
    printf("\npeak_rss_mib");
    for (int p = 0; p < count; ++p)
        printf(" %.1f", median(memory[p], runs));
    printf("\n");
    return 0;
}
