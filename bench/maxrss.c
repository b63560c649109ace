/* Runs a command and prints its peak memory (maximum resident set, KiB), by wait4().
 *   maxrss PROGRAM [ARGS...]
 * Built by bench/compare.sh and bench/vendor_compare.sh. */
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
    (void)argc;
    pid_t child = fork();
    if (child == 0) {
        execv(argv[1], argv + 1);
        _exit(127);
    }
    int status;
    struct rusage usage;
    wait4(child, &status, 0, &usage);
    printf("%ld\n", usage.ru_maxrss);
    return 0;
}
