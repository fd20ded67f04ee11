// The page's part for the device frames: information, settings and measurement texts.
#include "TFrm_BasePageControl.h"

#include "TFrm_DVXInfo.h"

bool TFrm_BasePageControl::CreateDeviceFrame(const QString& name, const QString& caption, QWidget* tab,
                                             TVKX_DVXBaseFrame*& frame) {
    if (name == QLatin1String("Frm_DVXInfo")) {
        frame = new TFrm_DVXInfo(m_dm, caption, tab);
        return true;
    }
    return false;
}
