// Registers a face shortcut service and a face manager (not loaded) on the test client's core,
// and gives system faces their names, for tests of face lookups.
#pragma once

#include "client/granite/KWFaceService.h"
#include "testing/KWClientFixture.h"

class FaceServicesScope {
 public:
  explicit FaceServicesScope(KWTestClient& client) : client_(client) {
    EXPECT_EQ(S_OK, KWCreateFaceShortcutService(&shortcuts));
    EXPECT_EQ(S_OK, KWCreateFaceManagerService(&manager));
    EXPECT_EQ(S_OK, client.Core()->RegisterService(SID_KWFaceShortcutService, shortcuts));
    EXPECT_EQ(S_OK, client.Core()->RegisterService(SID_KWFaceManagerService, manager));
  }
  ~FaceServicesScope() {
    client_.Core()->UnregisterService(SID_KWFaceShortcutService);
    client_.Core()->UnregisterService(SID_KWFaceManagerService);
  }

  // The tooltip name of system face `index`.
  void NameFace(int index, const char16_t* name) {
    client_.SetText(CKWStringW::Formatted(u"FACE_TOOL_TIP%d", index), name);
  }

  void AddFace(const char16_t* key, DWORD index, const char16_t* chinese, const char16_t* py, const char16_t* shortcut,
               const char16_t* file = u"") {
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
