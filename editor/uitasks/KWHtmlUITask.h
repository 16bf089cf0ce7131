// The upload task of a rich-text draft, in two stages: the hidden background page makes the
// draft's pictures local, then the collection manager's rich-text logic stores and uploads it.
// At the end the editor still showing the note hears which local pictures became which stored
// ones, and the temporary pictures are deleted.
#pragma once

#include "core/async/KWSafeDelegate.h"
#include "editor/uitasks/KWUITaskForwarder.h"

class CKWHtmlUITask : public CKWUITaskOver, public CKWObjectRoot {
 public:
  KW_DECLARE_CLSID("5C1E7A30-2B64-4D19-9E83-7F0A4C6D2B22");
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWUITask)
    KW_INTERFACE_ENTRY(IKWItemQuery)
    KW_INTERFACE_ENTRY(IKWLogic)
  KW_END_INTERFACE_MAP()

  static HRESULT Create(IKWUITask** out);

  CKWHtmlUITask();
  ~CKWHtmlUITask() override;

  HRESULT DoTask(IKWCallback* finish) override;
  HRESULT CancelTask() override;

  HRESULT OnFinishProcess(int code, IKWData* data);
  HRESULT OnFinishLogicProcess(int code, IKWData* data);

  // The pairs {strSrcPath, strDstPath} of the pictures stored: each page picture that a stored
  // one replaced (matched by the name the draft gave it), or that name itself when none did.
  // Null without stored pictures.
  static CKWComPtr<IKWArray> BuildImageList(IKWArray* repImgList, IKWArray* picInfos);
  // Deletes each strSrcPath that lies inside the temporary image folder.
  static void DeleteTempImages(IKWArray* repImgList);

 private:
  // Starts the first stage by the item's category; false when nothing was started.
  bool LoadDraft(IKWData* item, HRESULT* refused);
  // Calls the kept finish callback, cleared first: the call may free this task.
  static void Finish(CKWComPtr<IKWCallback> finish, int code, IKWData* data);
  CKWComPtr<IKWArray> RepImgList();

  CKWComPtr<IKWCallback> pFinishCallback_;
  CKWComPtr<CKWSafeDelegate<CKWHtmlUITask>> process_;
  CKWComPtr<CKWSafeDelegate<CKWHtmlUITask>> logicProcess_;
};
