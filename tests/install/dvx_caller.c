/* A C caller of the installed device library, built with pkg-config: prints the interface version. */
#include <libDVX.h>
#include <stdio.h>

int main(void) {
    printf("%d\n", dvx_version());
    return 0;
}
