#pragma once

#include "LinkDevice.h"

#include <vector>

// Lists the connected adapters; the caller owns (and deletes) the returned objects.
class LinkFinder {
public:
    virtual std::vector<LinkDevice*> getList() = 0;
    virtual ~LinkFinder() = default;
};
