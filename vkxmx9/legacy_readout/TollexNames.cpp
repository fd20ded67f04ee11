// The result-name lists of the Tollex editions: lines key=value under a section per menu point. Lookups go by
// key; sections and comment lines carry no meaning.
#include "TollexReadout.h"

const NameList& tollexBaseList() {
    static const NameList list(R"(; Standard
[4]
MP4_Ergebnisfeld0=Startdruck
MP4_Ergebnisfeld1=Enddruck
MP4_Ergebnisfeld2=Druckabfall
MP4_Ergebnisfeld3=Prüfdauer [min]
MP4_Ergebnisfeld4=Beruhigungszeit [min]
MP4_Ergebnisfeld5=Temperatur Start
MP4_Ergebnisfeld6=Temperatur Ende
[5]
MP5_Ergebnisfeld0=Startdruck
MP5_Ergebnisfeld1=Enddruck
MP5_Ergebnisfeld2=Druckabfall
[8]
MP8_Ergebnisfeld0=Startdruck
MP8_Ergebnisfeld1=Enddruck
MP8_Ergebnisfeld2=Druckabfall
EWEMP8_Ergebnisfeld0=Startdruck EWE
EWEMP8_Ergebnisfeld1=Enddruck EWE
[9]
MP9_Ergebnisfeld0=Startdruck
MP9_Ergebnisfeld1=Enddruck
EWEMP9_Ergebnisfeld0=Startdruck EWE
[default]
MP_Ergebnisfeld0=Startdruck
MP_Ergebnisfeld1=Enddruck
MP_Ergebnisfeld2=Druckabfall
MP_Ergebnisfeld3=Prüfdauer [min]
MP_Ergebnisfeld14=Temperaturquelle (1:intern, 2:extern)
)");
    return list;
}

const NameList& tollexGTList() {
    static const NameList list(R"(MP4=Avacon Hausanschluss
MP5=Avacon Versorgungsleitung
MP8=EWE Hausanschluss
MP9=EWE Hauptrohr
MP16=G 469 Hausanschluss
MP17=G 469 B3 Prüfung
MP21=Druckprüfung kurz
MP22=Druckprüfung lang
MP23=Druckprüfung frei
[4]
MP4_Ergebnisfeld0=Startdruck
MP4_Ergebnisfeld1=Enddruck
MP4_Ergebnisfeld2=Druckabfall
[16]
MP16_Ergebnisfeld0=Prüfdruck
MP16_Ergebnisfeld1=Druckabfall
[default]
MP_Ergebnisfeld0=Startdruck
MP_Ergebnisfeld1=Enddruck
MP_Ergebnisfeld2=Druckabfall
)");
    return list;
}

namespace {

const NameList& beList() {
    static const NameList list(R"(MP14=LD PE
MP15=MD PE
MP16=MD ST
[14]
MP14_Ergebnisfeld0=Begindruk
MP14_Ergebnisfeld1=Einddruk
[default]
MP_Ergebnisfeld0=Begindruk
MP_Ergebnisfeld1=Einddruk
)");
    return list;
}

const NameList& nlList() {
    static const NameList list(R"([8]
MP8_Ergebnisfeld0=Begindruk
MP8_Ergebnisfeld1=Einddruk
[default]
MP_Ergebnisfeld0=Begindruk
MP_Ergebnisfeld1=Einddruk
)");
    return list;
}

const NameList& gtnlList() {
    static const NameList list(R"([11]
MP11_Ergebnisfeld0=Begindruk
MP11_Ergebnisfeld1=Einddruk
[12]
MP12_Ergebnisfeld0=Begindruk
MP12_Ergebnisfeld1=Einddruk
[default]
MP_Ergebnisfeld0=Begindruk
)");
    return list;
}

const NameList& gtEspList() {
    static const NameList list(R"([4]
MP4_Ergebnisfeld0=Startdruck
MP4_Ergebnisfeld1=Enddruck
[10]
MP10_Ergebnisfeld0=Startdruck
[default]
MP_Ergebnisfeld0=Startdruck
)");
    return list;
}

const NameList& atList() {
    static const NameList list(R"([5]
MP5_Ergebnisfeld0=Druckablass soll [mbar]
MP5_Ergebnisfeld1=Druckablass ist [mbar]
[6]
MP6_Ergebnisfeld0=Startdruck
[default]
MP_Ergebnisfeld0=Startdruck
MP_Ergebnisfeld14=Temperaturquelle (1:intern, 2:extern)
)");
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
