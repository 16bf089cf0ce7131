// The one object through which the module tells the user anything outside the collection
// window: result tips, limit boxes, the capacity prompt, popup prompts, bubble tips and the
// one-time guides. It is born in the module context and hands itself down as the core's tips
// manager; it keeps the flags of guides already shown in "TrovaryConfig".
#pragma once

#include <vector>

#include "client/pw/IPWWindow.h"
#include "core/async/KWSafeDelegate.h"
#include "core/base/KWModuleContext.h"
#include "core/ui/ICollectionTipsMgr.h"

// Guide kinds.
enum KWGuideKind : DWORD {
  kGuideFirstUse = 1,
  kGuideWebAssistant = 2,
  kGuideMobileInstall = 3,
  kGuideMobileUpdate = 4,
  kGuideMobileUpdatePushed = 5,
};

inline constexpr DWORD kPicCountLimit = 10;
inline constexpr DWORD kMultiPicTooBigStyle = 49;  // warning icon, OK and Cancel
inline constexpr DWORD kNumLimitStyle = 48;        // warning icon, OK

// The contents of a guide window (texts are string-table keys, pictures files of
// "Misc\Trovary\").
struct KWGuideContents {
  DWORD kind = 0;
  const char16_t* icon = u"";
  const char16_t* picture = u"";
  const char16_t* mainText = u"";
  const char16_t* summaryIcon = u"";  // the sub text's key for a plain guide window
  const char16_t* summaryMain = u"";
  const char16_t* summarySub = u"";
  const char16_t* button = u"";
  PWRect pictureOffsets{};
  PWRect summaryOffsets{};
};

class CKWCollectionTipsMgr final : public ICollectionTipsMgr {
 public:
  static CKWCollectionTipsMgr& GetInstance();

  void ShowResultTip(int x, int y, const char16_t* iconPath, const char16_t* text) override;
  HRESULT ShowFirstUseTips(DWORD x, DWORD y) override;
  HRESULT ShowPopupPrompt(IUnknown* parentWnd, const char16_t* iconPath, const char16_t* text) override;
  HRESULT ShowPicTooBigTip(int x, int y) override;
  HRESULT ShowMultiPicNumLimitTip(int x, int y) override;
  int ShowMultiPicTooBigMsgBox(DWORD picCount, IUnknown* parentWnd) override;
  int ShowNumLimitMsgBox() override;

  HRESULT ShowCapacityExceedTip(IUnknown* parentWnd, UINT64 roomLeft, UINT64 capacity);
  // 1 when the button of a modal bubble was pressed, else 0.
  DWORD ShowBubbleTip(int x, int y, DWORD arrow, DWORD modalOwnerHwnd, IUnknown* parent, const char16_t* picture,
                      const char16_t* title, const char16_t* summary, const char16_t* buttonText, BOOL bModal);

  // The guide windows: the plain one shown without waiting, the one with a summary shown or run
  // modally (its answer: 1 when the button was pressed).
  HRESULT ShowGuideTipsWnd(const KWGuideContents& guide);
  DWORD ShowGuideTipsWndEx(const KWGuideContents& guide, DWORD ownerHwnd, BOOL bModal);

  // The mobile-client service's answer.
  HRESULT OnMobileStateResult(int kind, IKWData* data);
  HRESULT OnMobilePushResult(int kind, IKWData* data);

  // The windows shown without waiting that are still open.
  size_t OpenWindowCount();

 private:
  friend class CKWModuleContext;
  CKWCollectionTipsMgr();
  ~CKWCollectionTipsMgr();
  CKWCollectionTipsMgr(const CKWCollectionTipsMgr&) = delete;
  CKWCollectionTipsMgr& operator=(const CKWCollectionTipsMgr&) = delete;

  void Init();
  void Uninit();
  // Keeps a window shown without waiting until it has closed; closed ones are destroyed.
  void KeepOpen(IPWWindow* window);
  void DropClosed();

  CKWComPtr<CKWSafeDelegate<CKWCollectionTipsMgr>> stateDelegate_;
  CKWComPtr<CKWSafeDelegate<CKWCollectionTipsMgr>> pushDelegate_;
  int tipX_ = 0;
  int tipY_ = 0;
  std::vector<CKWComPtr<IPWWindow>> open_;
};

// "Trovary_CapacityExceed_Prompt3" with NUMBER ("%.2lf") and UNIT ("k", "M" or "G").
CKWStringW FormatCapacityText(UINT64 bytes);
// The two fields of FormatCapacityText.
void CapacityNumberAndUnit(UINT64 bytes, CKWStringW* number, CKWStringW* unit);
