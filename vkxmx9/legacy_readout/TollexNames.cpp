// The result-name lists of the Tollex editions, kept as data files (names/tollex_*.txt): lines key=value
// under a section per menu point. Lookups go by key; sections and comment lines carry no meaning.
#include "TollexReadout.h"

const NameList& tollexBaseList() {
    static const NameList list = NameList::fromResource(QStringLiteral(":/names/tollex_base.txt"));
    return list;
}

const NameList& tollexGTList() {
    static const NameList list = NameList::fromResource(QStringLiteral(":/names/tollex_gt.txt"));
    return list;
}

namespace {

const NameList& beList() {
    static const NameList list = NameList::fromResource(QStringLiteral(":/names/tollex_be.txt"));
    return list;
}

const NameList& nlList() {
    static const NameList list = NameList::fromResource(QStringLiteral(":/names/tollex_nl.txt"));
    return list;
}

const NameList& gtnlList() {
    static const NameList list = NameList::fromResource(QStringLiteral(":/names/tollex_gtnl.txt"));
    return list;
}

const NameList& gtEspList() {
    static const NameList list = NameList::fromResource(QStringLiteral(":/names/tollex_gtesp.txt"));
    return list;
}

const NameList& atList() {
    static const NameList list = NameList::fromResource(QStringLiteral(":/names/tollex_at.txt"));
    return list;
}

} // namespace

const NameList& tollexNameList(TTollexType type) {
    switch (type) {
    case TTollexType::mmNL:
        return nlList();
    case TTollexType::mmGTNL:
        return gtnlList();
    case TTollexType::mmGT:
        return tollexGTList();
    case TTollexType::mmGTEsp:
        return gtEspList();
    case TTollexType::mmBE:
        return beList();
    case TTollexType::mmAT:
        return atList();
    default:
        return tollexBaseList();
    }
}
