#pragma once
// Searches for lost measurement headers in a block of device RAM.
#include <string>

// The first offset p (0 .. length - 121) at which the block holds a plausible header of the earlier device
// generation: byte p+4 not 0, a time "hh:mm:ss" at p+15 and a device date at p+24. -1 when there is none.
int LeseHeader_RAMdaten(const std::string& block);
