#pragma once

#include <QString>

#include <cstdint>
#include <memory>

// The older device kinds of the program, in their stored order (the ordinal is passed to decoding routines).
enum class TVkxDeviceType_general : std::uint8_t {
    dtUnknown = 0,
    dtKLV = 1,
    dtQUENDA = 2,
    dtTOLLEX = 3,
    dtSORIK = 4,
    dtDRUCKLOGGER = 5,
    dtMIRVA_ETHAN_TEST = 6,
    dtVORTAN = 7,
    dtPELKIN = 8,
    dtZIMBA_handy = 9,
};

// One device kind: the name shown to the user, the device key that rows, templates, settings sections and
// file names are keyed by, and the family.
class TVkxDeviceType {
public:
    TVkxDeviceType() = default;
    TVkxDeviceType(QString namePublic, QString nameInternal, TVkxDeviceType_general type)
        : fName_public(std::move(namePublic)), fName_internal(std::move(nameInternal)), fType_general(type) {}
    virtual ~TVkxDeviceType() = default;

    const QString& Name_public() const { return fName_public; }
    const QString& Name_internal() const { return fName_internal; }
    TVkxDeviceType_general DeviceType() const { return fType_general; }

protected:
    QString fName_public;
    QString fName_internal;
    TVkxDeviceType_general fType_general = TVkxDeviceType_general::dtUnknown;
};

// Stands for "no device chosen yet"; its setters store a value only when it differs.
class TVkxAktDeviceType : public TVkxDeviceType {
public:
    void SetName_public(const QString& v) {
        if (v != fName_public)
            fName_public = v;
    }
    void SetName_internal(const QString& v) {
        if (v != fName_internal)
            fName_internal = v;
    }
    void SetDeviceType(TVkxDeviceType_general v) {
        if (v != fType_general)
            fType_general = v;
    }
};

// The registry of device kinds and the current one. The entries never change after construction; making a
// kind current stores a pointer to its entry (not a copy) in AktGeraeteTyp.
class TVkxGeraete {
public:
    TVkxGeraete();
    TVkxGeraete(const TVkxGeraete&) = delete;
    TVkxGeraete& operator=(const TVkxGeraete&) = delete;

    // The current kind; a "no device" object until the user picks one.
    const TVkxDeviceType* AktGeraeteTyp = nullptr;

    const TVkxDeviceType Vkx_Unknown;
    const TVkxDeviceType Vkx_KLV;
    const TVkxDeviceType Vkx_Quenda;
    const TVkxDeviceType Vkx_Tollex;
    const TVkxDeviceType Vkx_Sorik;
    const TVkxDeviceType Vkx_QV;
    const TVkxDeviceType Vkx_Mirva;
    const TVkxDeviceType Vkx_Vortan;
    const TVkxDeviceType Vkx_Pelkin;
    const TVkxDeviceType Vkx_Zimba;

    // The entry of a kind (Vkx_Unknown for dtUnknown).
    const TVkxDeviceType& entry(TVkxDeviceType_general type) const;
    // The entry whose device key equals key exactly (case-sensitive), or nullptr.
    const TVkxDeviceType* byKey(const QString& key) const;

private:
    std::unique_ptr<TVkxAktDeviceType> m_noDevice;
};
