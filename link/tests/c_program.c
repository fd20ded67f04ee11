/* A C program built against the public header alone, linked with liblink.so, on the real USB bus. */
#include "link.h"

#include <stddef.h>
#include <stdio.h>

static int reported_code = -1;

static void on_error(void* context, int32_t code) {
    (void)context;
    reported_code = code;
}

int main(void) {
    link_proc_id_t ids[4];
    int32_t count = -1;
    uint8_t buffer[64];
    int32_t listed;

    if (link_get_version() != LINK_INTERFACE_VERSION || LINK_INTERFACE_VERSION != 13)
        return 1;
    if (link_disconnect(NULL) != 1)
        return 2;
    if (link_read_ir(NULL, buffer, 64, 10) != LINK_RESULT_INVALID_ARGUMENT)
        return 3;
    /* Without adapters (or without a USB bus at all) the listing either succeeds empty or reports that
     * the list cannot be built. */
    listed = link_get_available_devices(NULL, on_error, ids, 4, &count);
    if (!((listed == 1 && count >= 0) || (listed == 0 && reported_code == LINK_ERROR_CREATE_LIST)))
        return 4;
    printf("listed %d, count %d\n", (int)listed, (int)count);
    return 0;
}
