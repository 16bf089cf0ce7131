// The list's view of the factories: the module's classes on the platform core, the skin, the
// string table, and recording rows registered for the row classes a test wants to watch (the
// framework's registered classes come before the core's).
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "client/pixora/KWPicture.h"
#include "client/pw/PWFramework.h"
#include "core/base/KWCoreServices.h"
#include "public/IKWItemFactory.h"
#include "testing/client/KWUiFixture.h"
#include "testing/module/ModuleClassesOnCore.h"
#include "tests/items/suite_classes.h"
#include "tests/items/factories/recording_rows.h"

namespace rowtest {

// Builds the environment in which a test asks the item factory for rows, and takes it down again.
// SetUp installs the module's classes and the texts before it creates the factory by class id. A
// test may then call Record to put recording rows in front of the row classes, which must happen
// before the Create call that should meet them. Create and MakeItem keep the rows they return in
// rows_, and TearDown destroys those before the registrations and classes go.
class ItemFactoryFixture : public KWUiFixture {
 protected:
  void SetUp() override {
    KWUiFixture::SetUp();
    client().WatchCounter("module objects", KWModuleObjects());
    classes_ = std::make_unique<ModuleClassesOnCore>(client().Core(), ItemsSuiteClasses());
    client().SetText(u"Trovary_UI_PictureItem", u"$NUM$ pictures");
    client().SetText(u"Trovary_UI_Plaza", u"Plaza");
    client().SetText(u"Trovary_UnknownItem_Summary", u"Unknown");
    ASSERT_TRUE(CoreCreateObject(CLSID_KWCollectItemFactory, &factory_));
  }
  void TearDown() override {
    // Rows and factory go first, while the registrations and module classes they came from still
    // stand; the reverse order would leave live objects behind their classes.
    for (auto& row : rows_) row->Destroy();
    rows_.clear();
    factory_ = nullptr;
    for (const IID& iid : registered_) Util::PW::UnregisterClass(iid);
    classes_.reset();
    KWUiFixture::TearDown();
  }

  template <class T>
  void Record(const IID& iid) {
    // The entry stores the address of iid, so the argument must outlive it. Holding entries by
    // unique_ptr keeps their addresses fixed when the vector grows, since the class factory is
    // created from a reference to the entry.
    entries_.push_back(std::make_unique<KWClassEntry>(KWClassEntry{&iid, "recording row", &CreateRecordingRow<T>}));
    CKWComPtr<IClassFactory> f;
    ASSERT_EQ(S_OK, KWCreateClassFactory(*entries_.back(), counter_, &f));
    ASSERT_EQ(S_OK, Util::PW::RegisterClass(iid, f));
    // Reached only after both assertions passed, so TearDown unregisters just what was registered.
    registered_.push_back(iid);
  }
  // The rows that other work builds (file, voice, high-quality voice).
  void RecordPendingRows() {
    Record<CRecordingFileRow>(KW_IID(IKWFileItem));
    Record<CRecordingAudioRow>(KW_IID(IKWAudioItem));
    Record<CRecordingHQAudioRow>(KW_IID(IKWHQAudioItem));
  }
  void RecordAllRows() {
    RecordPendingRows();
    Record<CRecordingTextRow>(KW_IID(IKWCollectionTextItem));
    Record<CRecordingLinkRow>(KW_IID(IKWLinkItem));
    Record<CRecordingPictureRow>(KW_IID(IKWPictureItem));
    Record<CRecordingRichTextRow>(KW_IID(IKWRichTextItem));
    Record<CRecordingLocationRow>(KW_IID(IKWLocationItem));
    Record<CRecordingUnknownRow>(KW_IID(IKWCollectionUnknownItem));
  }

  // A translated tree as the list hands it in.
  static CKWComPtr<IKWData> Item(DWORD biz, DWORD lid = 1) {
    CKWComPtr<IKWData> d;
    Util::Data::CreateKWData(&d);
    d->SetDWord("dwId", lid);
    // kNoBiz leaves the field out altogether, which is a different case from a stored 0.
    if (biz != kNoBiz) d->SetDWord("dwBizId", biz);
    d->SetString("strUserName", u"Ann");
    d->SetDWord("dwCollectionTime", 1000);
    CKWComPtr<IKWArray> pics;
    d->GetOrCreateArray("arrPicInfos", &pics);
    return d;
  }
  static void AddPicture(IKWData* d, const CKWStringW& path) {
    CKWComPtr<IKWArray> pics;
    d->GetOrCreateArray("arrPicInfos", &pics);
    CKWComPtr<IKWData> p;
    pics->AddNewData(&p);
    p->SetString("PicRealPath", path.c_str());
  }

  // A per-type item as the framework makes it, built from the data and laid out 400 wide.
  template <class I>
  CKWComPtr<I> MakeItem(IKWData* data, int32_t height) {
    CKWComPtr<I> item;
    // EXPECT rather than ASSERT, because a gtest ASSERT can return only from a void function; on
    // failure the caller gets a null item.
    EXPECT_EQ(S_OK, Util::PW::CreateObject(KW_IID(I), &item));
    if (!item) return item;
    item->OnCreate(nullptr, data);
    item->SetSize(400, height);
    rows_.push_back(CKWComPtr<IKWCollectionItem>(item.get()));
    return item;
  }
  // A picture file of that size in the test's folder; its path.
  CKWStringW WritePicture(const std::string& name, int w, int h) {
    const std::string folder = client().PathIn("pics");
    std::filesystem::create_directories(folder);
    // Four bytes a pixel, so 40 by 30 takes 4800; the cast comes first to have the product
    // computed as size_t.
    KWBitmap bitmap{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4, 128)};
    EXPECT_EQ(S_OK, KWPicture::Encode(bitmap, KWPictureFormat::Png, folder + "/" + name));
    return CKWStringW::FromUtf8(folder + "/" + name);
  }
  static CKWComPtr<IKWArray> Pictures(std::initializer_list<CKWStringW> paths) {
    CKWComPtr<IKWArray> pics;
    Util::Data::CreateKWArray(&pics);
    for (const CKWStringW& path : paths) {
      CKWComPtr<IKWData> p;
      pics->AddNewData(&p);
      p->SetString("PicRealPath", path.c_str());
    }
    return pics;
  }

  CKWComPtr<IKWCollectionItem> Create(DWORD type, IKWData* data) {
    CKWComPtr<IKWCollectionItem> row;
    EXPECT_EQ(S_OK, factory_->CreateItem(&type, data, nullptr, &row));
    // A row kept here needs no Destroy in the test, as TearDown does that.
    if (row) rows_.push_back(row);
    return row;
  }
  void Update(DWORD type, IKWData* data, IKWCollectionItem* row) {
    EXPECT_EQ(S_OK, factory_->UpdateItem(&type, data, row));
  }

  // Marks an item without dwBizId; Item compares against it and does not store it.
  static constexpr DWORD kNoBiz = 0xFFFFFFFEu;
  CKWComPtr<IKWItemFactory> factory_;

 private:
  std::unique_ptr<ModuleClassesOnCore> classes_;
  std::vector<std::unique_ptr<KWClassEntry>> entries_;
  std::vector<IID> registered_;
  KWObjectCounter counter_;
  std::vector<CKWComPtr<IKWCollectionItem>> rows_;
};

}  // namespace rowtest
