#include "module/ClassMap.h"

#include "editor/convert/KWRichText2WebFmtConvert.h"
#include "group/logic/GroupLogic4Audio.h"
#include "group/logic/GroupLogic4Link.h"
#include "group/logic/GroupLogic4Unknown.h"
#include "group/logic/GroupLogicBase.h"
#include "group/mgr/GroupCollectionMgr.h"
#include "group/richtext/GroupLogic4RichText.h"
#include "integration/TrovaryWebService.h"
#include "items/containers/KWViewContainerLogic.h"
#include "items/factories/KWBaseItemFactory.h"
#include "items/factories/KWItemFactoryWrappers.h"
#include "items/link/KWCollectionLinkItem.h"
#include "items/location/KWCollectionLocationItem.h"
#include "items/picture/KWCollectionPictureItem.h"
#include "items/richtext/KWCollectionRichTextItem.h"
#include "items/audio/KWCollectionAudioItem.h"
#include "items/audio/KWCollectionAudioView.h"
#include "items/audio/KWCollectionHQAudioItem.h"
#include "items/audio/KWCollectionHQAudioLogic.h"
#include "items/audio/KWCollectionHQAudioView.h"
#include "items/file/KWCollectionFileItem.h"
#include "items/file/KWCollectionFileView.h"
#include "items/rows/KWCollectionGridHead.h"
#include "items/rows/KWCollectionItem.h"
#include "items/rows/KWCollectionTextItem.h"
#include "items/rows/KWCollectionUnknownItem.h"
#include "items/views/KWCollectionUnknownView.h"
#include "items/viewfactories/KWViewFactories.h"
#include "items/views/KWCollectionView.h"
#include "items/link_view/KWCollectionLinkLogic.h"
#include "items/link_view/KWCollectionLinkView.h"
#include "items/link_view/KWCollectionRichObj.h"
#include "items/location_view/KWCollectionLocationView.h"
#include "items/richtext_view/KWCollectionRichEdit.h"
#include "items/richtext_view/KWCollectionRichTextView.h"
#include "editor/logics/KWEntityLogics.h"
#include "editor/control/KWWebHostViews.h"
#include "logic/Logic4Audio.h"
#include "logic/Logic4File.h"
#include "logic/Logic4HQAudio.h"
#include "logic/Logic4Link.h"
#include "logic/Logic4Location.h"
#include "logic/Logic4Pic.h"
#include "logic/Logic4RichText.h"
#include "logic/Logic4Text.h"
#include "logic/Logic4Unknown.h"
#include "logic/LogicBase.h"
#include "logic/TrovaryMgr.h"
#include "window/base/KWCollectionUiLogic.h"

namespace {

constexpr KWClassEntry kClasses[] = {
    // One KW_CLASS_ENTRY(Class) line per creatable class, above the end mark.
    KW_CLASS_ENTRY(CLogicBase),
    KW_CLASS_ENTRY(CLogic4Unknown),
    KW_CLASS_ENTRY(CLogic4Text),
    KW_CLASS_ENTRY(CLogic4Link),
    KW_CLASS_ENTRY(CLogic4Pic),
    KW_CLASS_ENTRY(CLogic4RichText),
    KW_CLASS_ENTRY(CTrovaryMgr),
    KW_CLASS_ENTRY(CLogic4Audio),
    KW_CLASS_ENTRY(CLogic4HQAudio),
    KW_CLASS_ENTRY(CLogic4Location),
    KW_CLASS_ENTRY(CLogic4File),
    KW_CLASS_ENTRY(CKWRichText2WebFmtConvert),
    KW_CLASS_ENTRY(CTrovaryWebService),
    KW_CLASS_ENTRY(CKWCollectionUiLogic),
    KW_CLASS_ENTRY(CKWCollectItemQueryUiLogic),
    KW_CLASS_ENTRY(CKWCollectionItem),
    KW_CLASS_ENTRY(CKWCollectionGridHead),
    KW_CLASS_ENTRY(CKWCollectionView),
    KW_CLASS_ENTRY(CKWCollectionTextItem),
    KW_CLASS_ENTRY(CKWCollectionUnknownItem),
    KW_CLASS_ENTRY(CKWCollectionUnknownView),
    KW_CLASS_ENTRY(CKWBaseItemFactory),
    KW_CLASS_ENTRY(CKWCollectItemFactory),
    KW_CLASS_ENTRY(CKWGroupItemFactory),
    KW_CLASS_ENTRY(CKWCollectionRichTextItem),
    KW_CLASS_ENTRY(CKWCollectionLinkItem),
    KW_CLASS_ENTRY(CKWCollectionPictureItem),
    KW_CLASS_ENTRY(CKWCollectionLocationItem),
    KW_CLASS_ENTRY(CKWCollectionLinkLogic),
    KW_CLASS_ENTRY(CKWCollectionRichObj),
    KW_CLASS_ENTRY(CKWCollectionLinkView),
    KW_CLASS_ENTRY(CKWCollectionLocationView),
    KW_CLASS_ENTRY(CKWCollectionRichEdit),
    KW_CLASS_ENTRY(CKWCollectionRichTextView),
    KW_CLASS_ENTRY(CKWEmbedRichEditorLogic),
    KW_CLASS_ENTRY(CKWGroupEmbedEditorLogic),
    KW_CLASS_ENTRY(CKWCollectionWebkitLogic),
    KW_CLASS_ENTRY(CKWCollectionWebView),
    KW_CLASS_ENTRY(CKWEmbedRichEditor),
    KW_CLASS_ENTRY(CKWBaseViewFactory),
    KW_CLASS_ENTRY(CKWCollectViewFactory),
    KW_CLASS_ENTRY(CKWGroupViewFactory),
    KW_CLASS_ENTRY(CKWBaseViewContainerLogic),
    KW_CLASS_ENTRY(CKWCollectViewContainerLogic),
    KW_CLASS_ENTRY(CKWGroupViewContainerLogic),
    KW_CLASS_ENTRY(CKWCollectionAudioItem),
    KW_CLASS_ENTRY(CKWCollectionAudioView),
    KW_CLASS_ENTRY(CKWCollectionHQAudioItem),
    KW_CLASS_ENTRY(CKWCollectionHQAudioLogic),
    KW_CLASS_ENTRY(CKWCollectionHQAudioView),
    KW_CLASS_ENTRY(CKWCollectionFileItem),
    KW_CLASS_ENTRY(CKWCollectionFileView),
    KW_CLASS_ENTRY(CGroupCollectionMgr),
    KW_CLASS_ENTRY(CGroupLogicBase),
    KW_CLASS_ENTRY(CGroupLogic4Unknown),
    KW_CLASS_ENTRY(CGroupLogic4Link),
    KW_CLASS_ENTRY(CGroupLogic4Audio),
    KW_CLASS_ENTRY(CGroupLogic4RichText),
    KWClassEntry{nullptr, nullptr, nullptr},  // end mark (a C++ array cannot be empty)
};

}  // namespace

const KWClassEntry* TrovaryClassMap(size_t* count) {
  if (count) *count = sizeof(kClasses) / sizeof(kClasses[0]) - 1;
  return kClasses;
}
