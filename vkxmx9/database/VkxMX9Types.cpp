/*
 * Builds the fixed registry of device kinds, each with a display name, a device key and its
 * ordinal, and finds entries by ordinal or by key. The constructor points AktGeraeteTyp at an
 * owned, empty TVkxAktDeviceType, so the current kind is not null from the start.
 */
#include "VkxMX9Types.h"

using G = TVkxDeviceType_general;

TVkxGeraete::TVkxGeraete()
    : Vkx_Unknown(QString(), QString(), G::dtUnknown),
      Vkx_KLV(QStringLiteral("KLV"), QStringLiteral("KLV"), G::dtKLV),
      Vkx_Quenda(QStringLiteral("Lentaro Quenda"), QStringLiteral("Quenda"), G::dtQUENDA),
      Vkx_Tollex(QStringLiteral("Nurevan Tollex"), QStringLiteral("Tollex"), G::dtTOLLEX),
      Vkx_Sorik(QStringLiteral("Lentaro Sorik"), QStringLiteral("Sorik"), G::dtSORIK),
      Vkx_QV(QStringLiteral("Drucklogger"), QStringLiteral("QV"), G::dtDRUCKLOGGER),
      Vkx_Mirva(QStringLiteral("Mirva Zevir-Uvov"), QStringLiteral("Mirva"), G::dtMIRVA_ETHAN_TEST),
      Vkx_Vortan(QStringLiteral("Vortan"), QStringLiteral("Vortan"), G::dtVORTAN),
      Vkx_Pelkin(QStringLiteral("Pelkin"), QStringLiteral("Pelkin"), G::dtPELKIN),
      Vkx_Zimba(QStringLiteral("Zimba handy plus"), QStringLiteral("ZimbaHANDY"), G::dtZIMBA_handy),
      m_noDevice(std::make_unique<TVkxAktDeviceType>()) {
    AktGeraeteTyp = m_noDevice.get();
}

// dtUnknown and any value outside the enum fall to Vkx_Unknown.
const TVkxDeviceType& TVkxGeraete::entry(TVkxDeviceType_general type) const {
    switch (type) {
    case G::dtKLV:
        return Vkx_KLV;
    case G::dtQUENDA:
        return Vkx_Quenda;
    case G::dtTOLLEX:
        return Vkx_Tollex;
    case G::dtSORIK:
        return Vkx_Sorik;
    case G::dtDRUCKLOGGER:
        return Vkx_QV;
    case G::dtMIRVA_ETHAN_TEST:
        return Vkx_Mirva;
    case G::dtVORTAN:
        return Vkx_Vortan;
    case G::dtPELKIN:
        return Vkx_Pelkin;
    case G::dtZIMBA_handy:
        return Vkx_Zimba;
    case G::dtUnknown:
        break;
    }
    return Vkx_Unknown;
}

const TVkxDeviceType* TVkxGeraete::byKey(const QString& key) const {
    // Walks ordinals 1 to 9 and skips Vkx_Unknown with its empty key, so an empty key returns
    // nullptr; the first match in ordinal order wins.
    for (int i = 1; i <= 9; ++i) {
        const TVkxDeviceType& e = entry(static_cast<G>(i));
        if (e.Name_internal() == key)
            return &e;
    }
    return nullptr;
}
