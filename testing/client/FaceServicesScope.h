// The test client's face shortcut service and face manager (which starts not loaded), with
// helpers that name system faces and add faces, for tests of face lookups.
#pragma once

#include "client/granite/KWFaceService.h"
#include "testing/client/KWClientFixture.h"

class FaceServicesScope {
 public:
  explicit FaceServicesScope(KWTestClient& client) : client_(client) {
    EXPECT_EQ(S_OK, client.Core()->GetService(SID_KWFaceShortcutService, KW_IID(IKWFaceShortcutService),
                                              reinterpret_cast<void**>(&shortcuts)));
    EXPECT_EQ(S_OK, client.Core()->GetService(SID_KWFaceManagerService, KW_IID(IKWFaceManagerService),
                                              reinterpret_cast<void**>(&manager)));
  }

  // The tooltip name of system face `index`.
  void NameFace(int index, const char16_t* name) {
    client_.SetText(CKWStringW::Formatted(u"FACE_TOOL_TIP%d", index), name);
  }

  void AddFace(const char16_t* key, DWORD index, const char16_t* chinese, const char16_t* py,
               const char16_t* shortcut, const char16_t* file = u"") {
    CKWComPtr<IKWData> info;
    EXPECT_EQ(S_OK, Util::Data::CreateKWData(&info));
    info->SetDWord("dwFaceIndex", index);
    info->SetString("strShortCutChinese", chinese);
    info->SetString("strShortCutPY", py);
    info->SetString("strShortcut", shortcut);
    info->SetString("strFileorg", file);
    EXPECT_EQ(S_OK, shortcuts->SetFaceInfo(key, info));
  }

  CKWComPtr<IKWFaceShortcutService> shortcuts;
  CKWComPtr<IKWFaceManagerService> manager;

 private:
  KWTestClient& client_;
};
