/* A shared library that uses link the way libDVX does: linked against liblink.so. */
#include "link.h"

#include <stddef.h>

int32_t caller_count_adapters(void) {
    link_proc_id_t ids[8];
    int32_t count = -1;
    return link_get_available_devices(NULL, NULL, ids, 8, &count) ? count : -1;
}
