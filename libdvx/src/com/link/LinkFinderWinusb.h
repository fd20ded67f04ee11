#pragma once

#include "LinkFinder.h"

// Lists the adapters the link library can open now (at most 20), one disconnected LinkDevice each.
class LinkFinderWinusb : public LinkFinder {
public:
    std::vector<LinkDevice*> getList() override;
};
