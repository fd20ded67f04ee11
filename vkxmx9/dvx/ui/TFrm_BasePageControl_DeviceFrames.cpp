// The page's part for the device frames: information, settings and measurement texts.
#include "TFrm_BasePageControl.h"

#include "TFrmDVX_Datenmodul.h"
#include "TFrm_DVXConfig.h"
#include "TFrm_DVXInfo.h"
#include "TFrm_DVXMeasText.h"
#include "TFrm_EditDVXConfig.h"

#include <QPushButton>

bool TFrm_BasePageControl::CreateDeviceFrame(const QString& name, const QString& caption, QWidget* tab,
                                             TVKX_DVXBaseFrame*& frame) {
    // The new frame is made while the active one still exists, so that it can take state from it.
    TVKX_DVXBaseFrame* active = FActiveFrame;
    if (name == QLatin1String("Frm_DVXInfo")) {
        frame = new TFrm_DVXInfo(m_dm, caption, tab);
    } else if (name == QLatin1String("Frm_DVXConfig")) {
        auto* overview = new TFrm_DVXConfig(m_dm, caption, tab);
        if (auto* editor = qobject_cast<TFrm_EditDVXConfig*>(active)) {
            overview->ActiveOptionID = editor->OptionId();
            overview->ActiveOptionName = editor->Caption();
        }
        connect(overview, &TFrm_DVXConfig::ConfigButtonClick, this,
                &TFrm_BasePageControl::ConfigImageButtonClick);
        frame = overview;
    } else if (name == QLatin1String("Frm_EditDVXConfig")) {
        auto* overview = qobject_cast<TFrm_DVXConfig*>(active);
        if (overview == nullptr) {
            frame = nullptr;
            return true;
        }
        auto* editor = new TFrm_EditDVXConfig(m_dm, overview->ActiveOptionName, tab);
        editor->SetOptionId(overview->ActiveOptionID);
        frame = editor;
    } else if (name == QLatin1String("Frm_DVXMeasTexte")) {
        auto* list = new TFrm_DVXMeasText(m_dm, caption, tab);
        connect(list->buAdd, &QPushButton::clicked, this, &TFrm_BasePageControl::Frm_DVXMeasTextbuAddClick);
        connect(list->BuEdit, &QPushButton::clicked, this, &TFrm_BasePageControl::Frm_DVXMeasTextbuEditClick);
        connect(list, &TFrm_DVXMeasText::OnTableDblClick, this, &TFrm_BasePageControl::MdeTabeleDblClick);
        if (auto* edited = qobject_cast<TFrm_DVXAddMeasText*>(active)) {
            quint32 menuId = 0;
            quint32 entryId = 0;
            edited->GetMenuItemIds(menuId, entryId);
            list->SetMdeIds(menuId, entryId);
        }
        frame = list;
    } else if (name == QLatin1String("Frm_DVXAddMeasTexte") ||
               name == QLatin1String("Frm_DVXEditMeasTexte")) {
        frame = nullptr;
        auto* list = qobject_cast<TFrm_DVXMeasText*>(active);
        if (list == nullptr || !list->MDE())
            return true;
        if (name == QLatin1String("Frm_DVXAddMeasTexte")) {
            frame = new TFrm_DVXAddMeasText(m_dm, list->MDE(), caption, tab);
            return true;
        }
        quint32 menuId = 0;
        quint32 entryId = 0;
        list->GetSelectedMenuItem(menuId, entryId);
        // An entry that is not in the list's model (any more) cannot be edited.
        const auto& menus = list->MDE()->config.MdeItemDic;
        const auto menu = menus.find(menuId);
        if (menuId == 0 || menu == menus.end() || !menu->second->DicMdeEntry.contains(entryId)) {
            showMessage(tr("Sie müssen zuerst einen Eintrag aus der Liste auswählen!"));
            return true;
        }
        frame = new TFrm_DVXAddMeasText(m_dm, list->MDE(), menuId, entryId, caption, tab);
    } else {
        return false;
    }
    return true;
}

void TFrm_BasePageControl::ConfigImageButtonClick() {
    StartFrameListAtActive();
    SetActiveFrame(CreateFrameByName(QStringLiteral("Frm_EditDVXConfig")), true);
}

void TFrm_BasePageControl::Frm_DVXMeasTextbuAddClick() {
    StartFrameListAtActive();
    SetActiveFrame(CreateFrameByName(QStringLiteral("Frm_DVXAddMeasTexte")), true);
}

void TFrm_BasePageControl::Frm_DVXMeasTextbuEditClick() {
    TVKX_DVXBaseFrame* frame = CreateFrameByName(QStringLiteral("Frm_DVXEditMeasTexte"));
    if (frame == nullptr)
        return;
    StartFrameListAtActive();
    SetActiveFrame(frame, true);
}

void TFrm_BasePageControl::MdeTabeleDblClick() {
    Frm_DVXMeasTextbuEditClick();
}
