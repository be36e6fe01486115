#pragma once
// The id of a process that has ended: a child that exits at once and has
// been reaped. Its temporary files count as leftovers of a killed writer.
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

inline pid_t DeadProcessId()
{
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return child;
}
