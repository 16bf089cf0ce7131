/*
 * Holds the fixed contents of the guides as a table and finds a row by its kind.
 */
#include "hostui/tips/KWGuideTable.h"

namespace {

constexpr char16_t kMainFirstUse[] = u"Trovary_GuideTips_MainText_FirstUse";

// Rows are positional and must follow the field order of KWGuideContents. Where the summary texts
// are empty, the fifth field is the sub text's key; elsewhere it is a picture file. Offsets run
// left, top, right, bottom, so {15, 18, 0, 0} gives the install picture margins of 15 on the left
// and 18 at the top.
const KWGuideContents kGuides[] = {
    {kGuideFirstUse, u"GuideTipsWnd_SucIcon.png", u"GuideTipsWnd_FirstUse.png", kMainFirstUse,
     u"Trovary_GuideTips_SubText_FirstUse", u"", u"", u"Trovary_GuideTips_BtnText_FirstUse", {0, 5, 0, 0}, {}},
    {kGuideWebAssistant, u"GuideTipsWnd_SucIcon.png", u"GuideTips_Asst2.png", kMainFirstUse, u"Recommend.png",
     u"Trovary_GuideTips_AsstMajorText", u"Trovary_GuideTips_AsstSubText", u"Trovary_GuideTips_TryItNow",
     {0, 26, 0, 0}, {10, 49, 0, 0}},
    {kGuideMobileInstall, u"GuideTipsWnd_SucIcon.png", u"Mobile_QRCode.png", kMainFirstUse, u"Recommend.png",
     u"Trovary_GuideTips_Mobile_MainText", u"Trovary_GuideTips_MobileInstall_SubText",
     u"Trovary_GuideTips_InstallNow", {15, 18, 0, 0}, {15, 43, 0, 0}},
    {kGuideMobileUpdate, u"GuideTipsWnd_SucIcon.png", u"GuideTips_MobileUpdate.png", kMainFirstUse, u"NEW.png",
     u"Trovary_GuideTips_Mobile_MainText", u"Trovary_GuideTips_MobileUpdate_SubText",
     u"Trovary_GuideTips_UpdateNow", {4, 11, 0, 0}, {16, 43, 0, 0}},
    {kGuideMobileUpdatePushed, u"GuideTipsWnd_SucIcon.png", u"GuideTips_PushedUpdate.png",
     u"Trovary_GuideTips_MainText_MobilePushedUpd", u"Trovary_GuideTips_SubText_MobilePushedUpd", u"", u"",
     u"Trovary_GuideTips_BtnText_FirstUse", {0, 10, 0, 0}, {}},
};

}  // namespace

const KWGuideContents& GuideContents(DWORD kind) {
  for (const KWGuideContents& g : kGuides)
    if (g.kind == kind) return g;
  // An unknown kind such as 9 gets the first-use row, so the caller always has a valid reference.
  return kGuides[0];
}
